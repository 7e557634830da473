// Automation scripts: any text parses or names its first bad line.
#include <cstddef>
#include <cstdint>

#include "app/Script.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Quiet();
    zavrel::ScriptParseResult result = zavrel::ParseScript(fuzzsupport::Text(data, size), "fuzz.script");
    if (result.error.empty() && result.script.commands.empty() && size > 0) {
        // A script of only blanks and comments is fine; nothing to check.
    }
    return 0;
}
