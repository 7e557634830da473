#pragma once
#include <array>
#include <string_view>
#include <utility>

#include "engine/json/EnumNames.h"
#include "engine/scene/Component.h"

namespace engine {

enum class FitMode { Unconstrained, MinSize, PreferredSize };

// Sizes its own rectangle to its content on the chosen axes, in every layout
// pass (the size grows away from the pivot).
class ContentSizeFitter : public Component {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    FitMode ModeFor(int axis) const { return axis == 0 ? horizontalFit : verticalFit; }
    // Lays out everything below it again in the next pass, changed or not.
    void SetDirty() { dirty = true; }
    bool IsDirty() const { return dirty; }

    void Fields(FieldBinder& b) override;

private:
    friend class LayoutContext;
    bool dirty = true;
};

template <>
struct EnumNames<FitMode> {
    static constexpr std::array<std::pair<std::string_view, FitMode>, 3> entries{{
        {"Unconstrained", FitMode::Unconstrained},
        {"MinSize", FitMode::MinSize},
        {"PreferredSize", FitMode::PreferredSize},
    }};
};

} // namespace engine
