/*
 * Reads an automation script and turns it into a list of checked commands, without running any of
 * them. LoadScript brings a regular file of limited size into memory and hands the text to
 * ParseScript, which cuts it into lines, looks the first word up in the syntaxes table and lets
 * ParseArguments take the rest apart. The parsing works on views into the caller's text, and what
 * a command keeps is copied into its own strings. Errors travel up as text, an empty string
 * meaning success, and ParseScript adds the file and line.
 */
#include "app/Script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/scene/ScenePath.h"
#include "engine/ui/KeyNames.h"

namespace zavrel {
namespace {

// The newline is left out, as ParseScript has already split on it; '\r' is included so that files
// with CRLF line ends parse the same.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The next space-separated word; `rest` keeps what follows it.
std::string_view NextWord(std::string_view& rest) {
    rest = Trim(rest);
    std::size_t end = 0;
    while (end < rest.size() && !IsSpace(rest[end])) ++end;
    std::string_view word = rest.substr(0, end);
    // rest is left trimmed at both ends, so an empty rest means that no words remain. Blanks
    // inside it survive, which keeps a TEXT of several words intact.
    rest = Trim(rest.substr(end));
    return word;
}

bool ParseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    // from_chars takes no leading '+'.
    std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    // "+5" is read as 5, but without this test "+-5" would slip through as -5.
    if (digits.empty() || (text.front() == '+' && digits.front() == '-')) return false;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    // from_chars accepts "inf" and "nan", so the result is tested for being finite as well.
    return ec == std::errc{} && ptr == digits.data() + digits.size() && std::isfinite(out);
}

// from_chars stops at the first character that is not a digit, so "10x" and "1.5" both fail the
// end test.
bool ParseCount(std::string_view text, long long& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc{} && ptr == text.data() + text.size() && out >= 0;
}

struct Syntax {
    const char* word;
    ScriptCommand::Kind kind;
    const char* usage;
};

// A new command needs a Kind, a row here and a case in both ParseArguments and
// ScriptRunner::Execute. The usage text is quoted in error messages.
constexpr Syntax syntaxes[] = {
    {"wait", ScriptCommand::Kind::Wait, "wait SECONDS"},
    {"frames", ScriptCommand::Kind::Frames, "frames N"},
    {"click", ScriptCommand::Kind::Click, "click PATH"},
    {"tap", ScriptCommand::Kind::Tap, "tap X Y"},
    {"type", ScriptCommand::Kind::Type, "type PATH TEXT"},
    {"key", ScriptCommand::Kind::Key, "key NAME"},
    {"clock", ScriptCommand::Kind::Clock, "clock +SECONDS or clock -SECONDS"},
    {"plugin", ScriptCommand::Kind::Plugin, "plugin MESSAGE [ARGUMENT]"},
    {"ads", ScriptCommand::Kind::Ads, "ads ready|unready"},
    {"expect-text", ScriptCommand::Kind::ExpectText, "expect-text PATH TEXT"},
    {"expect-active", ScriptCommand::Kind::ExpectActive, "expect-active PATH true|false"},
    {"screenshot", ScriptCommand::Kind::Screenshot, "screenshot FILE"},
    {"dump", ScriptCommand::Kind::Dump, "dump FILE"},
    {"quit", ScriptCommand::Kind::Quit, "quit"},
};

// Fills `command` from the words after the command word; the error text
// otherwise.
std::string ParseArguments(ScriptCommand& command, std::string_view rest, const Syntax& syntax) {
    using Kind = ScriptCommand::Kind;
    auto usage = [&](std::string what) { return what + " (" + syntax.usage + ")"; };
    // Takes the path as one word, so a path in a script cannot contain blanks. command.word has to
    // be set before this, since the messages use it.
    auto takePath = [&]() -> std::string {
        std::string_view path = NextWord(rest);
        if (path.empty()) return usage(command.word + " needs a PATH");
        command.path = std::string(path);
        if (std::string error = engine::CheckPath(path); !error.empty()) return command.word + ": bad " + error;
        return {};
    };
    auto noMore = [&]() -> std::string {
        if (!rest.empty()) return usage(command.word + ": unexpected '" + std::string(rest) + "'");
        return {};
    };

    switch (command.kind) {
    case Kind::Wait: {
        std::string_view text = NextWord(rest);
        if (!ParseNumber(text, command.seconds) || command.seconds < 0)
            return usage("wait needs a number of seconds, 0 or more" +
                         (text.empty() ? std::string() : ", not '" + std::string(text) + "'"));
        return noMore();
    }
    case Kind::Frames: {
        std::string_view text = NextWord(rest);
        if (!ParseCount(text, command.frames))
            return usage("frames needs a whole number of frames, 0 or more" +
                         (text.empty() ? std::string() : ", not '" + std::string(text) + "'"));
        return noMore();
    }
    case Kind::Click:
        if (auto e = takePath(); !e.empty()) return e;
        return noMore();
    case Kind::Tap: {
        // The declarators run left to right, so xs gets the first word and ys the second.
        std::string_view xs = NextWord(rest), ys = NextWord(rest);
        if (!ParseNumber(xs, command.x) || !ParseNumber(ys, command.y)) return usage("tap needs two numbers");
        // Both edges are allowed, so 720 1280 is accepted. The size in the message is spelled out
        // and has to follow TapWidth and TapHeight.
        if (command.x < 0 || command.x > TapWidth || command.y < 0 || command.y > TapHeight)
            return "tap: " + std::string(xs) + " " + std::string(ys) + " is outside the 720x1280 screen";
        return noMore();
    }
    case Kind::Type:
        if (auto e = takePath(); !e.empty()) return e;
        if (rest.empty()) return usage("type needs a TEXT after the path");
        // The text is the whole remainder of the line, so it may contain blanks but loses those at
        // either end.
        command.text = std::string(rest);
        return {};
    case Kind::Key: {
        std::string_view name = NextWord(rest);
        if (name.empty()) return usage("key needs a key NAME");
        std::optional<engine::Key> key = engine::KeyFromName(name);
        if (!key)
            return usage("key: unknown key '" + std::string(name) +
                         "' (Escape, Enter, Tab, Space, F1 to F12, A to Z, ...)");
        command.key = *key;
        // Title shows this text, so messages give the key's enum name rather than the word typed.
        command.text = std::string(engine::EnumToName(*key));
        return noMore();
    }
    case Kind::Clock: {
        std::string_view text = NextWord(rest);
        if (!ParseNumber(text, command.seconds)) return usage("clock needs a signed number of seconds");
        return noMore();
    }
    case Kind::Plugin: {
        std::string_view message = NextWord(rest);
        if (message.empty()) return usage("plugin needs a MESSAGE");
        command.name = std::string(message);
        // The argument is optional; without one the message carries an empty string.
        command.text = std::string(rest);
        return {};
    }
    case Kind::Ads: {
        std::string_view state = NextWord(rest);
        if (state != "ready" && state != "unready") return usage("ads takes ready or unready");
        command.flag = state == "ready";
        return noMore();
    }
    case Kind::ExpectText:
        if (auto e = takePath(); !e.empty()) return e;
        command.text = std::string(rest); // empty: the text must be empty
        return {};
    case Kind::ExpectActive: {
        if (auto e = takePath(); !e.empty()) return e;
        std::string_view state = NextWord(rest);
        if (state != "true" && state != "false") return usage("expect-active takes true or false after the path");
        command.flag = state == "true";
        return noMore();
    }
    case Kind::Screenshot:
    case Kind::Dump:
        if (rest.empty()) return usage(command.word + " needs a FILE");
        command.text = std::string(rest);
        return {};
    case Kind::Quit: return noMore();
    }
    // Reached only by a Kind that has no case above.
    return "unhandled command";
}

} // namespace

ScriptParseResult ParseScript(std::string_view text, std::string file) {
    ScriptParseResult result;
    result.script.file = file;
    // A byte-order mark from an editor is not part of the first command.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int number = 0;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // Without a newline end is npos, and substr then takes all that is left, so the last line
        // needs no line end.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Blank and comment lines count as well, so the number matches what an editor shows.
        ++number;
        line = Trim(line);
        // '#' starts a comment only at the front of a line; later on it is part of the arguments.
        if (line.empty() || line.front() == '#') continue;

        std::string_view rest = line;
        std::string_view word = NextWord(rest);
        const Syntax* syntax = nullptr;
        for (const Syntax& s : syntaxes)
            if (word == s.word) syntax = &s;
        auto fail = [&](const std::string& message) {
            result.error = file + ":" + std::to_string(number) + ": " + message;
            // Commands already parsed are dropped, so a script with a bad line leaves nothing to
            // run in part.
            result.script.commands.clear();
            return result;
        };
        if (!syntax) return fail("unknown command '" + std::string(word) + "'");
        ScriptCommand command;
        command.kind = syntax->kind;
        command.line = number;
        command.word = syntax->word;
        if (std::string error = ParseArguments(command, rest, *syntax); !error.empty()) return fail(error);
        result.script.commands.push_back(std::move(command));
    }
    return result;
}

ScriptParseResult LoadScript(const std::string& path) {
    ScriptParseResult failed;
    failed.script.file = path;
    // Opened without blocking and checked before reading: a folder read as an
    // empty script, and /dev/zero or a FIFO would be read without end.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        failed.error = path + ": cannot read the script";
        return failed;
    }
    struct stat info {};
    // fstat asks about the descriptor already open, so the file checked is the one that is read,
    // even if the path changes meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        failed.error = path + ": not a script file (a regular file is needed)";
        return failed;
    }
    if (info.st_size > MaxScriptBytes) {
        ::close(fd);
        failed.error = path + ": the script is larger than " + std::to_string(MaxScriptBytes / 1024) + " KiB";
        return failed;
    }
    std::string text;
    char buffer[16 * 1024];
    for (;;) {
        // A read may return less than asked or be interrupted by a signal: the loop goes on until
        // 0, and EINTR is tried again.
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
            // A file that grows while it is read stops here, with at most one 16 KiB buffer past
            // the limit in memory.
            if (text.size() > static_cast<std::size_t>(MaxScriptBytes)) break;
        } else if (got == 0 || errno != EINTR) {
            if (got < 0) {
                ::close(fd);
                failed.error = path + ": cannot read the script: " + std::strerror(errno);
                return failed;
            }
            break;
        }
    }
    ::close(fd);
    if (text.size() > static_cast<std::size_t>(MaxScriptBytes)) {
        failed.error = path + ": the script is larger than " + std::to_string(MaxScriptBytes / 1024) + " KiB";
        return failed;
    }
    return ParseScript(text, path);
}

} // namespace zavrel
