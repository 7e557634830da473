/*
 * Turns each message into stamped lines, writes them to stderr and an optional file, then hands
 * the message to the registered listeners on the same thread. The public logging calls all funnel
 * into Write, which prints through WriteLine before it looks at listeners. Process-wide state sits
 * behind State(), with one mutex for output and another for the listener list. Neither mutex is
 * held while a listener runs, so a listener may itself log, add or remove listeners.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/StackTrace.h"
#include "engine/core/TypeName.h"

namespace engine {
namespace {

struct ListenerEntry {
    Log::ListenerId id;
    Log::Listener fn;
};

using ListenerList = std::vector<ListenerEntry>;

struct LogState {
    std::mutex writeMutex;     // one line at a time on stderr and the file
    std::mutex listenersMutex; // guards the pointer swap only
    // Copy-on-write: a published list is not modified, only replaced by an edited copy. It starts
    // as an empty list, not null, because Write and the editing methods dereference it unchecked.
    std::shared_ptr<const ListenerList> listeners = std::make_shared<ListenerList>();
    std::atomic<Log::ListenerId> nextId{1};
    std::FILE* file = nullptr;
    std::atomic<bool> echo{true};
};

LogState& State() {
    // Never destroyed: threads may still log while statics are torn down.
    static LogState* state = new LogState();
    return *state;
}

// Per thread, so a listener running on one thread does not keep another thread's messages from the
// listeners.
thread_local int listenerDepth = 0;

void WriteLine(LogKind kind, std::string_view text) {
    // Formatted before the lock: the clock and the formatting need no turn.
    const std::string lines = Log::FormatLines(kind, text, Clock::UtcTicks());
    LogState& s = State();
    std::lock_guard lock(s.writeMutex);
    if (s.echo.load(std::memory_order_relaxed)) std::fwrite(lines.data(), 1, lines.size(), stderr);
    if (s.file) {
        std::fwrite(lines.data(), 1, lines.size(), s.file);
        std::fflush(s.file);
    }
}

} // namespace

void Log::Info(std::string_view text) { Write(LogKind::Log, text); }
void Log::Warning(std::string_view text) { Write(LogKind::Warning, text); }
void Log::Error(std::string_view text) { Write(LogKind::Error, text); }
void Log::Exception(std::string_view text) { Write(LogKind::Exception, text); }

void Log::Exception(const std::exception& e) {
    // typeid on a polymorphic reference yields the thrown object's dynamic type, so a
    // std::runtime_error caught as std::exception is still logged under its own type.
    std::string text = DemangleTypeName(typeid(e).name());
    text += ": ";
    text += e.what();
    Write(LogKind::Exception, text);
}

void Log::Write(LogKind kind, std::string_view text) {
    WriteLine(kind, text);
    if (listenerDepth > 0) return;

    std::shared_ptr<const ListenerList> listeners;
    {
        LogState& s = State();
        std::lock_guard lock(s.listenersMutex);
        // The snapshot keeps the entries alive during the loop below even if the list is replaced
        // meanwhile. A listener removed by then can therefore still receive this message.
        listeners = s.listeners;
    }
    // Leaves before the text copy and the stack capture, which only listeners use.
    if (listeners->empty()) return;

    LogMessage message;
    message.text = std::string(text);
    message.kind = kind;
    if (kind == LogKind::Error || kind == LogKind::Exception)
        message.stackTrace = CaptureStackTrace(2); // past Write and the Log call

    ++listenerDepth;
    for (const auto& entry : *listeners) {
        try {
            entry.fn(message);
        } catch (...) {
            // A failing listener must not take the writer down with it.
        }
    }
    --listenerDepth;
}

Log::ListenerId Log::AddListener(Listener listener) {
    LogState& s = State();
    ListenerId id = s.nextId++;
    std::lock_guard lock(s.listenersMutex);
    auto next = std::make_shared<ListenerList>(*s.listeners);
    next->push_back({id, std::move(listener)});
    s.listeners = std::move(next);
    return id;
}

void Log::RemoveListener(ListenerId id) {
    LogState& s = State();
    std::lock_guard lock(s.listenersMutex);
    auto next = std::make_shared<ListenerList>(*s.listeners);
    std::erase_if(*next, [id](const ListenerEntry& e) { return e.id == id; });
    s.listeners = std::move(next);
}

bool Log::OpenFile(const std::string& path) {
    // Comes first so that the old file is closed before it may be renamed, and so that an empty
    // path just stops file output.
    CloseFile();
    if (path.empty()) return true;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) std::filesystem::rename(path, path + ".prev", ec);
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        // Must run without writeMutex: Warning ends in WriteLine, which locks that non-recursive
        // mutex.
        Warning("Cannot open the log file " + path);
        return false;
    }
    LogState& s = State();
    std::lock_guard lock(s.writeMutex);
    s.file = f;
    return true;
}

void Log::CloseFile() {
    LogState& s = State();
    std::lock_guard lock(s.writeMutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

void Log::SetEchoToStderr(bool echo) { State().echo = echo; }

const char* Log::KindName(LogKind kind) {
    switch (kind) {
    case LogKind::Log: return "Log";
    case LogKind::Warning: return "Warning";
    case LogKind::Error: return "Error";
    case LogKind::Exception: return "Exception";
    }
    return "Log";
}

const char* Log::LevelName(LogKind kind) {
    switch (kind) {
    case LogKind::Log: return "INFO";
    case LogKind::Warning: return "WARN";
    case LogKind::Error: return "ERROR";
    case LogKind::Exception: return "EXCEPTION";
    }
    return "INFO";
}

std::string Log::FormatLines(LogKind kind, std::string_view text, std::int64_t utcTicks) {
    using namespace std::chrono;
    const sys_time<milliseconds> instant{milliseconds((utcTicks - Clock::UnixEpochTicks) / Clock::TicksPerMillisecond)};
    // floor, unlike a truncating cast, keeps the time of day non-negative before 1970: -1 ms gives
    // 1969-12-31 and 23:59:59.999.
    const sys_days day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss clock{instant - day};
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ %s ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()),
                  LevelName(kind));
    // Every line carries its time and level, so a reader can take the file line by line.
    std::string lines;
    std::size_t start = 0;
    // The body runs at least once, so empty text still yields one stamped line. A trailing newline
    // adds no extra line: for "a\n" end is 1 and start becomes 2, the size, which ends the loop.
    // "a\n\nb" gives three lines, the middle one blank after its stamp.
    do {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines += stamp;
        lines += text.substr(start, end - start);
        lines += '\n';
        start = end + 1;
    } while (start < text.size());
    return lines;
}

} // namespace engine
