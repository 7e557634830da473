/*
 * Sends both free functions through one installed clipboard pointer, or to an in-memory string
 * while that pointer is null.
 */
#include "engine/platform/Clipboard.h"

namespace engine {
namespace {

class ProcessClipboard final : public Clipboard {
public:
    std::string Text() const override { return text; }
    void SetText(const std::string& value) override { text = value; }

private:
    std::string text;
};

ProcessClipboard& Own() {
    static ProcessClipboard clipboard;
    return clipboard;
}

Clipboard* systemClipboard = nullptr;

Clipboard& InUse() { return systemClipboard ? *systemClipboard : Own(); }

} // namespace

// Only the pointer is kept, so an installed clipboard must be replaced or cleared before it is
// destroyed.
void SetSystemClipboard(Clipboard* clipboard) { systemClipboard = clipboard; }

std::string GetClipboardText() { return InUse().Text(); }

void SetClipboardText(const std::string& text) { InUse().SetText(text); }

} // namespace engine
