#include "game/common/utils/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/Clock.h"

namespace PrivateFiles {
namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;

std::string ParentOf(const std::string& file) {
    std::string folder = std::filesystem::path(file).parent_path().string();
    return folder.empty() ? "." : folder;
}

bool WriteAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t done = ::write(fd, data, left);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += done;
        left -= static_cast<std::size_t>(done);
    }
    return true;
}

int OpenForWrite(const std::string& file, bool fresh) {
    const int how = fresh ? O_EXCL : O_TRUNC;
    return ::open(file.c_str(), O_WRONLY | O_CREAT | how | O_CLOEXEC | O_NOFOLLOW, fileMode);
}

} // namespace

std::string StepError::Text() const { return step + ": " + std::strerror(error); }

FileText Read(const std::string& path, bool followLinks) {
    FileText result;
    // Non-blocking: a FIFO or device planted at the name must not hang the
    // open; it is refused below as not a regular file.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        int error = errno;
        if (error == ENOENT || error == ENOTDIR) return result;
        result.status = ReadStatus::Failed;
        result.error = error == ELOOP && !followLinks ? "it is a symbolic link" : std::strerror(error);
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            ::close(fd);
            result.status = ReadStatus::Failed;
            result.error = "not a regular file";
            return result;
        }
        if (info.st_size > 0) result.text.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[16 * 1024];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            result.text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            result.status = ReadStatus::Read;
            break;
        } else if (errno != EINTR) {
            result.status = ReadStatus::Failed;
            result.error = std::strerror(errno);
            break;
        }
    }
    ::close(fd);
    return result;
}

std::optional<StepError> MakeFolder(const std::string& dir) {
    struct stat info {};
    if (::lstat(dir.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return std::nullopt;
        return StepError{"use " + dir + " as a folder", S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR};
    }
    if (errno != ENOENT) return StepError{"look at " + dir, errno};
    std::string parent = ParentOf(dir);
    if (parent != dir && ::lstat(parent.c_str(), &info) != 0) {
        if (auto failure = MakeFolder(parent)) return failure;
    }
    if (::mkdir(dir.c_str(), folderMode) != 0 && errno != EEXIST) return StepError{"create " + dir, errno};
    return std::nullopt;
}

namespace {

std::optional<StepError> WriteSyncedAs(const std::string& file, const std::string& text, bool fresh) {
    int fd = OpenForWrite(file, fresh);
    if (fd < 0 && errno == ENOENT) {
        // The data folder may not exist yet on a first run.
        if (auto failure = MakeFolder(ParentOf(file))) return failure;
        fd = OpenForWrite(file, fresh);
    }
    if (fd < 0) return StepError{"create " + file, errno};
    std::optional<StepError> failure;
    if (!WriteAll(fd, text)) failure = StepError{"write " + file, errno};
    else if (::fsync(fd) != 0) failure = StepError{"sync " + file, errno};
    if (::close(fd) != 0 && !failure) failure = StepError{"close " + file, errno};
    if (failure) ::unlink(file.c_str());
    return failure;
}

} // namespace

std::optional<StepError> WriteSynced(const std::string& file, const std::string& text) {
    return WriteSyncedAs(file, text, false);
}

std::optional<StepError> WriteTemporary(const std::string& file, const std::string& text) {
    // Whatever sits at the name (a crash's leftover, a planted symbolic or
    // hard link) goes, unfollowed, and the file is made anew: a link is never
    // written through. A folder there fails.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return StepError{"remove " + file, errno};
    return WriteSyncedAs(file, text, true);
}

std::optional<StepError> SyncFolder(const std::string& file) {
    std::string folder = ParentOf(file);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return StepError{"open " + folder, errno};
    std::optional<StepError> failure;
    if (::fsync(fd) != 0) failure = StepError{"sync " + folder, errno};
    ::close(fd);
    return failure;
}

std::optional<StepError> Replace(const std::string& file, const std::string& text) {
    const std::string temp = file + ".tmp";
    if (auto failure = WriteTemporary(temp, text)) return failure;
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        StepError failure{"rename " + temp, errno};
        ::unlink(temp.c_str());
        return failure;
    }
    return SyncFolder(file);
}

std::optional<std::string> MoveToFreeName(const std::string& from, const std::string& to, std::string& error) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = attempt == 0 ? to : to + "-" + std::to_string(attempt);
        // link refuses an existing name, where rename would replace it.
        if (::link(from.c_str(), name.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0) return name;
            error = std::strerror(errno);
            ::unlink(name.c_str());
            return std::nullopt;
        }
        if (errno == EEXIST) continue;
        // No hard links here (or `from` is a folder): rename, having checked the name is free.
        struct stat info {};
        if (::lstat(name.c_str(), &info) == 0) continue;
        if (::rename(from.c_str(), name.c_str()) == 0) return name;
        error = std::strerror(errno);
        return std::nullopt;
    }
    error = "no free name";
    return std::nullopt;
}

namespace {

// Puts `temp` at `to` unless that name is taken; `temp` is gone either way.
std::optional<StepError> LinkIntoPlace(const std::string& temp, const std::string& to) {
    std::optional<StepError> failure;
    if (::link(temp.c_str(), to.c_str()) != 0) {
        struct stat info {};
        // No hard links on this file system: rename, having checked the name is free.
        if (errno == EEXIST || ::lstat(to.c_str(), &info) == 0) failure = StepError{"move to " + to, EEXIST};
        else if (::rename(temp.c_str(), to.c_str()) != 0) failure = StepError{"rename " + temp, errno};
    }
    ::unlink(temp.c_str());
    return failure;
}

} // namespace

std::optional<StepError> MoveNoReplace(const std::string& from, const std::string& to) {
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0) return StepError{"look at " + from, errno};
    if (!S_ISREG(info.st_mode)) return StepError{"move " + from, S_ISLNK(info.st_mode) ? ELOOP : EINVAL};
    if (::lstat(to.c_str(), &info) == 0) return StepError{"move to " + to, EEXIST};
    // link refuses a taken name, where rename would replace it.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return StepError{"move to " + to, EEXIST};
        FileText read = Read(from, /*followLinks*/ false);
        if (read.status != ReadStatus::Read) return StepError{"read " + from, EIO};
        if (auto failure = WriteTemporary(to + ".moving", read.text)) return failure;
        if (auto failure = LinkIntoPlace(to + ".moving", to)) return failure;
    }
    // The file may come from a time it was not kept private.
    ::chmod(to.c_str(), fileMode);
    // The new name lasts before the old one goes.
    if (auto failure = SyncFolder(to)) {
        ::unlink(to.c_str());
        return failure;
    }
    if (::unlink(from.c_str()) != 0) {
        StepError failure{"remove " + from, errno};
        ::unlink(to.c_str());
        return failure;
    }
    // The file is at `to` now, whether or not its removal here lasts: a
    // crash may leave both, and the copy at `to` is the one read.
    SyncFolder(from);
    return std::nullopt;
}

std::string TimeStamp() {
    using namespace std::chrono;
    using Ticks = duration<std::int64_t, std::ratio<1, engine::Clock::TicksPerSecond>>;
    sys_seconds instant{floor<seconds>(Ticks(engine::Clock::LocalTicks() - engine::Clock::UnixEpochTicks))};
    sys_days day = floor<days>(instant);
    year_month_day date{day};
    hh_mm_ss clock{instant - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

} // namespace PrivateFiles
