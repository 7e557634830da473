#include "game/core/PlayerDataPrefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/json/RecordJson.h"

namespace {

constexpr const char* backupSuffix = ".bak";
constexpr const char* tempSuffix = ".tmp";

std::string ErrnoText(int error) { return std::strerror(error); }

// A failed step of a save, for the log line.
struct StepError {
    std::string step;
    int error = 0;
    std::string Text() const { return step + ": " + ErrnoText(error); }
};

enum class ReadStatus { Missing, Read, Failed };

struct FileText {
    ReadStatus status = ReadStatus::Missing;
    std::string text;
    std::string error;
};

FileText ReadFileText(const std::string& p) {
    FileText result;
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        if (error == ENOENT || error == ENOTDIR) return result;
        result.status = ReadStatus::Failed;
        result.error = ErrnoText(error);
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) result.text.reserve(static_cast<std::size_t>(info.st_size));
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
            result.error = ErrnoText(errno);
            break;
        }
    }
    ::close(fd);
    return result;
}

// Starts from a new record so that keys missing from the file keep the
// values a new player gets.
std::optional<PlayerData> ParseRecord(const std::string& text, std::string& error) {
    PlayerData record;
    try {
        engine::FromJson(text, record);
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
    return record;
}

// Local time as 20240131-154502, for names of files kept aside.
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

// Moves `p` to a name no other file has, so an earlier bad file is never
// replaced. Returns the new name, or nothing with `error` set.
std::optional<std::string> KeepAside(const std::string& p, std::string& error) {
    std::string base = p + ".corrupt-" + TimeStamp();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        // link refuses an existing name, where rename would replace it.
        if (::link(p.c_str(), name.c_str()) == 0) {
            if (::unlink(p.c_str()) == 0) return name;
            error = ErrnoText(errno);
            ::unlink(name.c_str());
            return std::nullopt;
        }
        if (errno == EEXIST) continue;
        // No hard links here (or p is a folder): rename, having checked the name is free.
        struct stat info {};
        if (::lstat(name.c_str(), &info) == 0) continue;
        if (::rename(p.c_str(), name.c_str()) == 0) return name;
        error = ErrnoText(errno);
        return std::nullopt;
    }
    error = "no free name";
    return std::nullopt;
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

std::optional<StepError> WriteSynced(const std::string& file, const std::string& text) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENOENT) {
        // The data folder may not exist yet on a first run.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (fd < 0) return StepError{"create " + file, errno};
    std::optional<StepError> failure;
    if (!WriteAll(fd, text)) failure = StepError{"write " + file, errno};
    else if (::fsync(fd) != 0) failure = StepError{"sync " + file, errno};
    if (::close(fd) != 0 && !failure) failure = StepError{"close " + file, errno};
    if (failure) ::unlink(file.c_str());
    return failure;
}

// Makes the last good file the backup without a moment in which the live
// file is missing: link it under a scratch name, then rename that over the
// old backup. Only falls back to moving the live file where links fail.
void RefreshBackup(const std::string& live) {
    std::string backup = live + backupSuffix;
    std::string scratch = backup + tempSuffix;
    ::unlink(scratch.c_str());
    if (::link(live.c_str(), scratch.c_str()) == 0) {
        if (::rename(scratch.c_str(), backup.c_str()) != 0) {
            engine::Log::Warning("PlayerData: could not refresh the backup " + backup + ": " + ErrnoText(errno));
            ::unlink(scratch.c_str());
        }
        return;
    }
    if (errno == ENOENT) return; // nothing saved yet, or it was moved aside
    // The loader takes the backup when the live file is missing, so the short
    // gap this leaves is safe.
    if (::rename(live.c_str(), backup.c_str()) != 0 && errno != ENOENT)
        engine::Log::Warning("PlayerData: could not refresh the backup " + backup + ": " + ErrnoText(errno));
}

std::optional<StepError> SyncFolder(const std::string& file) {
    std::string folder = std::filesystem::path(file).parent_path().string();
    if (folder.empty()) folder = ".";
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return StepError{"open " + folder, errno};
    std::optional<StepError> failure;
    if (::fsync(fd) != 0) failure = StepError{"sync " + folder, errno};
    ::close(fd);
    return failure;
}

std::string EngineDataDir() {
    engine::Engine* current = engine::Engine::Current();
    if (current && !current->Options().dataDir.empty()) return current->Options().dataDir;
    engine::Log::Warning("PlayerData: no data folder set; using the working folder");
    return ".";
}

} // namespace

PlayerDataPrefs::PlayerDataPrefs() : dataDir(EngineDataDir()) {}

PlayerDataPrefs::PlayerDataPrefs(std::string dataDir) : dataDir(std::move(dataDir)) {}

std::string PlayerDataPrefs::path() const {
    if (!dataDir.empty() && dataDir.back() == '/') return dataDir + jsonName;
    return dataDir + "/" + jsonName;
}

void PlayerDataPrefs::Load() {
    PlayerData loaded = LoadDataFromJson(path());
    {
        std::lock_guard guard(lock);
        playerData = std::move(loaded);
    }
    SaveDataToJson();
}

PlayerData PlayerDataPrefs::LoadDataFromJson(const std::string& p) {
    const std::string backup = p + backupSuffix;
    FileText live = ReadFileText(p);

    std::string problem; // why the live file was not used, empty when it simply is not there
    if (live.status == ReadStatus::Read && !live.text.empty()) {
        std::string error;
        if (auto record = ParseRecord(live.text, error)) return *record;
        problem = error;
    } else if (live.status == ReadStatus::Failed) {
        problem = live.error;
    }

    std::string keptAs;
    if (!problem.empty()) {
        std::string error;
        if (auto aside = KeepAside(p, error)) {
            keptAs = "kept it as " + *aside;
        } else {
            keptAs = "could not move it aside (" + error + "), so the next save replaces it";
            if (p == path()) {
                std::lock_guard guard(lock);
                liveFileBroken = true;
            }
        }
    }

    // Saves never leave the live file missing or empty, so the backup is the
    // better guess whenever it is.
    std::optional<PlayerData> restored;
    std::string backupNote;
    FileText saved = ReadFileText(backup);
    if (saved.status == ReadStatus::Read && !saved.text.empty()) {
        std::string error;
        restored = ParseRecord(saved.text, error);
        if (!restored) {
            std::string aside;
            if (auto name = KeepAside(backup, aside)) aside = "kept it as " + *name;
            else aside = "could not move it aside (" + aside + ")";
            backupNote = "; the backup " + backup + " is unreadable too (" + error + "), " + aside;
        }
    } else if (saved.status == ReadStatus::Failed) {
        backupNote = "; the backup " + backup + " is unreadable too (" + saved.error + ")";
    }

    std::string outcome = restored ? "loaded the backup " + backup : "started a new record";
    if (!problem.empty()) {
        engine::Log::Error("PlayerData: " + p + " could not be read (" + problem + "); " + keptAs + backupNote +
                           "; " + outcome);
    } else if (restored) {
        engine::Log::Warning("PlayerData: " + p + " is missing or empty; " + outcome);
    } else if (!backupNote.empty()) {
        engine::Log::Error("PlayerData: " + p + " is missing or empty" + backupNote + "; " + outcome);
    }
    return restored ? *restored : PlayerData{};
}

bool PlayerDataPrefs::SaveDataToJson() {
    try {
        std::lock_guard guard(lock);
        return SaveLocked();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("PlayerData: could not save: ") + e.what());
    } catch (...) {
        engine::Log::Error("PlayerData: could not save: unknown error");
    }
    return false;
}

bool PlayerDataPrefs::SaveLocked() {
    const std::string live = path();
    const std::string temp = live + tempSuffix;
    const std::string text = engine::ToJson(playerData, /*pretty*/ true);

    if (auto failure = WriteSynced(temp, text)) {
        engine::Log::Error("PlayerData: could not save " + live + " (" + failure->Text() +
                           "); the last saved file is kept");
        return false;
    }
    if (!liveFileBroken) RefreshBackup(live);
    if (::rename(temp.c_str(), live.c_str()) != 0) {
        StepError failure{"rename " + temp, errno};
        ::unlink(temp.c_str());
        engine::Log::Error("PlayerData: could not save " + live + " (" + failure.Text() +
                           "); the last saved file is kept");
        return false;
    }
    liveFileBroken = false;
    // Without this the rename may not survive a power cut; the record itself
    // is complete either way.
    if (auto failure = SyncFolder(live)) engine::Log::Warning("PlayerData: saved " + live + " but " + failure->Text());
    return true;
}

void PlayerDataPrefs::AddMoney(double money) {
    try {
        std::lock_guard guard(lock);
        playerData.money += money;
        SaveLocked();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("PlayerData: could not save: ") + e.what());
    } catch (...) {
        engine::Log::Error("PlayerData: could not save: unknown error");
    }
}
