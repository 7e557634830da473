/*
 * Builds a text stack trace: the platform writes a line per frame, and each line has the symbol
 * between its bracket and plus sign demangled in place.
 */
#include "engine/core/StackTrace.h"

#include <cstdlib>

#include "engine/core/TypeName.h"

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define ZAVREL_HAS_BACKTRACE 1
#else
#define ZAVREL_HAS_BACKTRACE 0
#endif

namespace engine {

std::string DemangleStackFrame(const std::string& line) {
    // "binary(mangled+0x1f) [0xaddr]"
    auto open = line.find('(');
    auto plus = line.find('+', open == std::string::npos ? 0 : open);
    // The symbol must not be empty: "app(+0x1f)" has its plus at open + 1 and comes back
    // unchanged.
    if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return line;
    std::string mangled = line.substr(open + 1, plus - open - 1);
    return line.substr(0, open + 1) + DemangleTypeName(mangled.c_str()) + line.substr(plus);
}

std::string CaptureStackTrace(int skip) {
#if ZAVREL_HAS_BACKTRACE
    void* frames[48];
    int count = backtrace(frames, 48);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols) return {};
    std::string trace;
    for (int i = 1 + (skip > 0 ? skip : 0); i < count; ++i) {
        trace += DemangleStackFrame(symbols[i]);
        trace += '\n';
    }
    // The array and its strings are one malloc block, so one free releases them all.
    std::free(symbols);
    return trace;
#else
    (void)skip;
    return {};
#endif
}

} // namespace engine
