#pragma once
#include "engine/platform/Clipboard.h"

namespace engine {

// The desktop's clipboard, through SDL; needs SDL's video running.
class SdlClipboard final : public Clipboard {
public:
    std::string Text() const override;
    void SetText(const std::string& text) override;
};

} // namespace engine
