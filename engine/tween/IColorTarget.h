#pragma once
#include "engine/core/Math.h"

namespace engine {

// Something with a colour that fade and colour tweens can drive (the UI's
// graphics). Implemented by components, which tweens then hold weakly.
class IColorTarget {
public:
    virtual ~IColorTarget() = default;
    virtual Color GetColor() const = 0;
    virtual void SetColor(Color color) = 0;
};

} // namespace engine
