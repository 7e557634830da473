#pragma once
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace zavrel::plugin {

// Appends lines to files in one folder on a thread of its own, so callers
// (the game's main thread, or any thread reporting an error) only queue.
// Every line queued before the writer goes is written exactly once. A file
// past `maxBytes` becomes `<name>.1` (one old file is kept), so a long play
// cannot fill the disk; files are private and never written through a link.
class EventFileWriter {
public:
    static constexpr std::uint64_t defaultMaxBytes = 4 * 1024 * 1024;

    // Where the lines are written: on the writer's own thread, or on the
    // caller's as each is appended (a page has no threads to start).
    enum class Writing { OnItsThread, AsAppended };
#ifdef __EMSCRIPTEN__
    static constexpr Writing defaultWriting = Writing::AsAppended;
#else
    static constexpr Writing defaultWriting = Writing::OnItsThread;
#endif

    explicit EventFileWriter(std::string folder, std::uint64_t maxBytes = defaultMaxBytes,
                             Writing writing = defaultWriting);
    // Writes what is still queued, then stops.
    ~EventFileWriter();
    EventFileWriter(const EventFileWriter&) = delete;
    EventFileWriter& operator=(const EventFileWriter&) = delete;

    // `line` without its line break. Returns at once (written as appended:
    // once it is in its file).
    void Append(const std::string& fileName, std::string line);
    // The line as `make` gives it on the writer thread, for lines slow to make.
    void Append(const std::string& fileName, std::function<std::string()> make);
    // Waits until everything queued so far is in its file.
    void Flush();

private:
    struct Line {
        std::string file;
        std::string text;
        std::function<std::string()> make; // when set, makes `text`
    };

    struct Open {
        std::FILE* file = nullptr;
        std::uint64_t size = 0;
    };

    void Queue(Line line);
    void Run();
    void WriteBatch(std::deque<Line>& batch);
    Open OpenFile(const std::string& name);
    void Rotate(const std::string& name, Open& open);

    const std::string folder;
    const std::uint64_t maxBytes;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable progress;
    std::deque<Line> pending;
    std::uint64_t queued = 0;
    std::uint64_t written = 0;
    bool stopping = false;
    // Written as appended: one caller at a time. Recursive, as a line's
    // `make` may report an error, which appends again.
    std::recursive_mutex appending;
    // The writer thread's, or under `appending`.
    std::map<std::string, Open> files;
    std::map<std::string, bool> warned;
    std::thread worker;
};

} // namespace zavrel::plugin
