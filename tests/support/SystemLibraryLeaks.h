#pragma once
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

// The SDL window pulls in system libraries (D-Bus, GL drivers) that keep, or
// unload before the leak check, memory LeakSanitizer would blame on the test;
// what is allocated while one of these lives is not leak-checked. Without
// the sanitizer it is empty, and a guard that does nothing is not a mistake.
class [[maybe_unused]] IgnoreSystemLibraryLeaks {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler disabler;
#endif
};

} // namespace testsupport
