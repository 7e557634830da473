/*
 * Callers' lines go into a queue that a worker thread empties in batches or, without a worker,
 * straight to their file under a lock. Both ways end in WriteBatch, which makes the late lines,
 * opens files on first use, sets a full one aside and flushes at the end of the batch. Two
 * counters, lines queued and lines written, let Flush wait for the worker.
 */
#include "plugin/EventFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/Log.h"

namespace zavrel::plugin {

EventFileWriter::EventFileWriter(std::string folderPath, std::uint64_t byteLimit, Writing writing)
    : folder(std::move(folderPath)),
      maxBytes(byteLimit) {
    // Whether this thread exists decides the mode from here on: Queue, Flush and the destructor
    // test worker.joinable().
    if (writing == Writing::OnItsThread) worker = std::thread([this] { Run(); });
}

EventFileWriter::~EventFileWriter() {
    if (worker.joinable()) {
        {
            // Set under the mutex, so the worker cannot miss it between testing its condition and
            // going to sleep.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        worker.join();
    }
    for (auto& [name, open] : files)
        if (open.file) std::fclose(open.file);
}

void EventFileWriter::Append(const std::string& fileName, std::string line) { Queue({fileName, std::move(line), {}}); }

void EventFileWriter::Append(const std::string& fileName, std::function<std::string()> make) {
    Queue({fileName, {}, std::move(make)});
}

void EventFileWriter::Queue(Line line) {
    if (!worker.joinable()) {
        std::lock_guard lock(appending);
        std::deque<Line> one;
        one.push_back(std::move(line));
        WriteBatch(one);
        return;
    }
    {
        std::lock_guard lock(mutex);
        pending.push_back(std::move(line));
        ++queued;
    }
    wake.notify_one();
}

void EventFileWriter::Flush() {
    if (!worker.joinable()) return; // each line was in its file when Append returned
    std::unique_lock lock(mutex);
    // Lines queued later do not prolong the wait: with 5 queued and 3 written it ends at 5, even
    // if a sixth arrives meanwhile.
    const std::uint64_t target = queued;
    progress.wait(lock, [&] { return written >= target; });
}

void EventFileWriter::Run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || !pending.empty(); });
        if (pending.empty()) return; // stopping, and nothing left
        std::deque<Line> batch;
        batch.swap(pending);
        // Writing happens unlocked, so Append need not wait for the disk and a `make` that appends
        // again can take the mutex.
        lock.unlock();
        WriteBatch(batch);
        lock.lock();
        // A line whose file could not be opened counts too, or Flush would wait for it forever.
        written += batch.size();
        progress.notify_all();
    }
}

EventFileWriter::Open EventFileWriter::OpenFile(const std::string& name) {
    Open open;
    if (folder.empty()) return open;
    const std::string path = (std::filesystem::path(folder) / name).string();
    // Appended to, never through a link planted at the name, private.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return open;
    struct stat info {};
    // Refuses devices and the like; O_NONBLOCK keeps the open itself from hanging on a FIFO.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return open;
    }
    open.size = static_cast<std::uint64_t>(info.st_size);
    open.file = ::fdopen(fd, "ab");
    if (!open.file) ::close(fd);
    return open;
}

void EventFileWriter::Rotate(const std::string& name, Open& open) {
    std::fclose(open.file);
    open = {};
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code error;
    std::filesystem::rename(path, path.string() + ".1", error);
    if (error) engine::Log::Warning("Desktop ads: cannot keep " + name + " aside: " + error.message());
    open = OpenFile(name);
}

void EventFileWriter::WriteBatch(std::deque<Line>& batch) {
    std::map<std::string, std::FILE*> touched;
    for (Line& line : batch) {
        if (line.make) line.text = line.make();
        Open& open = files[line.file];
        if (!open.file) open = OpenFile(line.file);
        // The 1 is the line break. With a limit of 100 and 90 bytes there, 9 characters still fit
        // and 10 rotate first. An empty file takes a line of any length.
        if (open.file && open.size > 0 && open.size + line.text.size() + 1 > maxBytes) {
            std::fflush(open.file);
            Rotate(line.file, open);
        }
        std::FILE* file = open.file;
        if (!file) {
            // A warning, never an error: an error line would be reported
            // back here and fail again.
            if (!warned[line.file])
                engine::Log::Warning("Desktop ads: cannot write " + line.file + " in '" + folder + "'");
            warned[line.file] = true;
            continue;
        }
        std::fwrite(line.text.data(), 1, line.text.size(), file);
        std::fputc('\n', file);
        open.size += line.text.size() + 1;
        touched[line.file] = file;
    }
    for (auto& [name, file] : touched) std::fflush(file);
}

} // namespace zavrel::plugin
