#pragma once
#include <string>

namespace engine {

// Where copied text goes. The platform installs the system's while a window
// is open; otherwise a clipboard of this process serves, so headless runs
// and tests can copy and paste.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

// Installs the system's clipboard; null goes back to the process's own. Not owned.
void SetSystemClipboard(Clipboard* clipboard);

// Through the clipboard in use.
std::string GetClipboardText();
void SetClipboardText(const std::string& text);

} // namespace engine
