#pragma once
#include <string>

namespace engine {

// The system clipboard while SDL video runs (a window is open); otherwise a
// clipboard of this process, so headless runs and tests can copy and paste.
std::string GetClipboardText();
void SetClipboardText(const std::string& text);

} // namespace engine
