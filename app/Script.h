#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/PointerEvents.h"

namespace zavrel {

// One line of an automation script, checked and taken apart.
struct ScriptCommand {
    enum class Kind {
        Wait,
        Frames,
        Click,
        Tap,
        Type,
        Key,
        Clock,
        Plugin,
        Ads,
        ExpectText,
        ExpectActive,
        Screenshot,
        Dump,
        Quit
    };

    Kind kind = Kind::Quit;
    int line = 0;
    std::string word;    // the command as written ("expect-text")
    std::string path;    // click, type, expect-text, expect-active
    std::string text;    // type, expect-text; plugin's argument; screenshot's and dump's file
    std::string name;    // plugin's message
    double seconds = 0;  // wait, clock
    double x = 0, y = 0; // tap, reference pixels from the top left
    long long frames = 0;
    bool flag = false;                     // ads ready; expect-active's expected state
    engine::Key key = engine::Key::Escape; // key

    // "expect-text MainUIWindow//txt_currLv": how messages name the command.
    std::string Title() const {
        if (kind == Kind::Key) return word + " " + text;
        return path.empty() ? word : word + " " + path;
    }
};

struct Script {
    std::string file; // as named on the command line, for messages
    std::vector<ScriptCommand> commands;
};

struct ScriptParseResult {
    Script script;
    std::string error; // "file:line: what is wrong"; empty when it parsed
};

// The reference resolution taps are given in.
inline constexpr double TapWidth = 720, TapHeight = 1280;

// Checks every line before anything runs: the first bad one is the error.
ScriptParseResult ParseScript(std::string_view text, std::string file);
// The largest script read.
inline constexpr long long MaxScriptBytes = 1024 * 1024;

// Reads and parses a file; a file that cannot be read, anything but a
// regular file, and one over MaxScriptBytes are errors too.
ScriptParseResult LoadScript(const std::string& path);

} // namespace zavrel
