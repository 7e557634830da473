#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogKind { Log, Warning, Error, Exception };

struct LogMessage {
    std::string text;
    std::string stackTrace; // filled for errors and exceptions
    LogKind kind = LogKind::Log;
};

// Process-wide log. Safe from any thread. Listeners run on the writing thread;
// a line written by a listener is still printed but not handed to listeners
// again, so a forwarding listener that fails cannot recurse.
//
// On stderr and in the file every line reads
//   2027-01-05T10:00:00.123Z WARN text
// the game clock's UTC time to the millisecond, then the level (LevelName).
// A message of several lines has the same time and level on each.
class Log {
public:
    using Listener = std::function<void(const LogMessage&)>;
    using ListenerId = std::uint64_t;

    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Exception(const std::exception& e);
    static void Exception(std::string_view text);
    static void Write(LogKind kind, std::string_view text);

    static ListenerId AddListener(Listener listener);
    static void RemoveListener(ListenerId id);

    // Also append every line to this file (empty path: stop). The previous
    // run's file is kept beside it with ".prev" appended.
    static bool OpenFile(const std::string& path);
    static void CloseFile();

    // Tests silence stderr; the file and listeners still receive lines.
    static void SetEchoToStderr(bool echo);

    static const char* KindName(LogKind kind);
    // INFO, WARN, ERROR or EXCEPTION.
    static const char* LevelName(LogKind kind);
    // The lines written for `text` at `utcTicks` (engine::Clock ticks), each ending in a newline.
    static std::string FormatLines(LogKind kind, std::string_view text, std::int64_t utcTicks);
};

} // namespace engine
