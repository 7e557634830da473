#include "plugin/EventFileWriter.h"

#include <filesystem>

#include "engine/core/Log.h"

namespace zavrel::plugin {

EventFileWriter::EventFileWriter(std::string folderPath) : folder(std::move(folderPath)) {
    worker = std::thread([this] { Run(); });
}

EventFileWriter::~EventFileWriter() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    worker.join();
    for (auto& [name, file] : files)
        if (file) std::fclose(file);
}

void EventFileWriter::Append(const std::string& fileName, std::string line) {
    {
        std::lock_guard lock(mutex);
        pending.push_back({fileName, std::move(line)});
        ++queued;
    }
    wake.notify_one();
}

void EventFileWriter::Flush() {
    std::unique_lock lock(mutex);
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
        lock.unlock();
        WriteBatch(batch);
        lock.lock();
        written += batch.size();
        progress.notify_all();
    }
}

void EventFileWriter::WriteBatch(std::deque<Line>& batch) {
    std::map<std::string, std::FILE*> touched;
    for (const Line& line : batch) {
        std::FILE*& file = files[line.file];
        if (!file && !folder.empty()) file = std::fopen((std::filesystem::path(folder) / line.file).c_str(), "ab");
        if (!file) {
            // A warning, never an error: an error line would be reported
            // back here and fail again.
            if (!warned[line.file]) engine::Log::Warning("Desktop ads: cannot write " + line.file + " in '" + folder + "'");
            warned[line.file] = true;
            continue;
        }
        std::fwrite(line.text.data(), 1, line.text.size(), file);
        std::fputc('\n', file);
        touched[line.file] = file;
    }
    for (auto& [name, file] : touched) std::fflush(file);
}

} // namespace zavrel::plugin
