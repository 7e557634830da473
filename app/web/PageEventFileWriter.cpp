// The plug-in's event files in a page, which has no threads: each line is
// written as it is queued, on the caller's thread (the only one), with the
// same rotation and the same private, never-through-a-link files.
#ifdef __EMSCRIPTEN__
#include "plugin/EventFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/Log.h"

namespace zavrel::plugin {

EventFileWriter::EventFileWriter(std::string folderPath, std::uint64_t byteLimit)
    : folder(std::move(folderPath)),
      maxBytes(byteLimit) {}

EventFileWriter::~EventFileWriter() {
    for (auto& [name, open] : files)
        if (open.file) std::fclose(open.file);
}

void EventFileWriter::Append(const std::string& fileName, std::string line) {
    std::deque<Line> one;
    one.push_back({fileName, std::move(line), {}});
    // The two counters move in step around the write, so no line is still pending once Append
    // returns.
    ++queued;
    WriteBatch(one);
    ++written;
}

void EventFileWriter::Append(const std::string& fileName, std::function<std::string()> make) {
    std::deque<Line> one;
    one.push_back({fileName, {}, std::move(make)});
    ++queued;
    WriteBatch(one);
    ++written;
}

// Nothing to wait for: WriteBatch pushes each line out of the stdio buffer before Append returns.
void EventFileWriter::Flush() {}

void EventFileWriter::Run() {}

// A failure comes back as an Open whose file is null, which WriteBatch tests for.
EventFileWriter::Open EventFileWriter::OpenFile(const std::string& name) {
    Open open;
    if (folder.empty()) return open;
    const std::string path = (std::filesystem::path(folder) / name).string();
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return open;
    struct stat info {};
    // Checked on the descriptor rather than the path, so the file examined is the very one written
    // to; pipes and devices are refused.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return open;
    }
    // Bytes left by an earlier run count towards the limit.
    open.size = static_cast<std::uint64_t>(info.st_size);
    open.file = ::fdopen(fd, "ab");
    // Once fdopen succeeds the stream owns the descriptor; only after a failure must it be closed
    // here.
    if (!open.file) ::close(fd);
    return open;
}

// Needs an open file. The rename replaces an older ".1", so one earlier file is kept; if it fails,
// the same file is reopened and appended to.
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
    for (Line& line : batch) {
        if (line.make) line.text = line.make();
        Open& open = files[line.file];
        if (!open.file) open = OpenFile(line.file);
        // The 1 is the newline. With a limit of 100 and 90 bytes written, a 9-byte line still fits
        // (100) and a 10-byte one rotates (101). An empty file takes a line of any length, since
        // rotating would gain nothing.
        if (open.file && open.size > 0 && open.size + line.text.size() + 1 > maxBytes) {
            std::fflush(open.file);
            Rotate(line.file, open);
        }
        if (!open.file) {
            // Warns once per file name; the line is dropped, but the next one tries to open the
            // file again.
            if (!warned[line.file])
                engine::Log::Warning("Desktop ads: cannot write " + line.file + " in '" + folder + "'");
            warned[line.file] = true;
            continue;
        }
        std::fwrite(line.text.data(), 1, line.text.size(), open.file);
        std::fputc('\n', open.file);
        open.size += line.text.size() + 1;
        std::fflush(open.file);
    }
}

} // namespace zavrel::plugin
#endif
