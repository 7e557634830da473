#include "game/core/record/PlayerDataPrefs.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "engine/core/Log.h"
#include "engine/json/RecordJson.h"
#include "engine/runtime/Engine.h"
#include "game/common/utils/PrivateFiles.h"
#include "game/core/record/PlayerDataRanges.h"

namespace {

constexpr const char* backupSuffix = ".bak";
constexpr const char* tempSuffix = ".tmp";

using PrivateFiles::FileText;
using PrivateFiles::ReadStatus;
using PrivateFiles::StepError;

std::string ErrnoText(int error) { return std::strerror(error); }

// Starts from a new record so that keys missing from the file keep the
// values a new player gets. Values out of range are brought into it.
std::optional<PlayerData> ParseRecord(const std::string& text, std::string& error) {
    PlayerData record;
    try {
        engine::FromJson(text, record);
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
    std::vector<std::string> fixed = PlayerDataRanges::Clamp(record);
    if (!fixed.empty()) {
        std::string names;
        for (const std::string& name : fixed) names += (names.empty() ? "" : ", ") + name;
        engine::Log::Warning("PlayerData: values out of range were brought into range: " + names);
    }
    return record;
}

// Moves `p` to a name no other file has, so an earlier bad file is never
// replaced. Returns the new name, or nothing with `error` set.
std::optional<std::string> KeepAside(const std::string& p, std::string& error) {
    return PrivateFiles::MoveToFreeName(p, p + ".corrupt-" + PrivateFiles::TimeStamp(), error);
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

std::string EngineDataDir() {
    engine::Engine* current = engine::Engine::Current();
    if (current && !current->Options().dataDir.empty()) return current->Options().dataDir;
    engine::Log::Warning("PlayerData: no data folder set; using the working folder");
    return ".";
}

} // namespace

PlayerDataPrefs::PlayerDataPrefs() : dataDir(EngineDataDir()) {}

PlayerDataPrefs::PlayerDataPrefs(std::string dataFolder) : dataDir(std::move(dataFolder)) {}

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
    FileText live = PrivateFiles::Read(p);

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
    FileText saved = PrivateFiles::Read(backup);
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
        engine::Log::Error("PlayerData: " + p + " could not be read (" + problem + "); " + keptAs + backupNote + "; " +
                           outcome);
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

    // The file already holds exactly this record: writing it again would only
    // cost the syncs (start-up and quitting each ask for a save that changes
    // nothing), and would turn the backup into a copy of it.
    if (!liveFileBroken) {
        PrivateFiles::FileText onDisk = PrivateFiles::Read(live, /*followLinks*/ false);
        if (onDisk.status == PrivateFiles::ReadStatus::Read && onDisk.text == text) return true;
    }

    if (auto failure = PrivateFiles::WriteTemporary(temp, text)) {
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
    if (auto failure = PrivateFiles::SyncFolder(live))
        engine::Log::Warning("PlayerData: saved " + live + " but " + failure->Text());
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
