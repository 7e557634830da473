#pragma once
#include <mutex>
#include <string>
#include <utility>

#include "game/core/record/PlayerData.h"

// Owns the player record and its file, PlayerData.json in the data folder.
//
// A save never touches the live file: it writes PlayerData.json.tmp, syncs
// it, hard-links the current file to PlayerData.json.bak and renames the
// temporary file over PlayerData.json. A crash at any point leaves either
// the old or the new record readable, and the backup one save behind. A
// save of the record the file already holds writes nothing.
// The files are the player's alone (0600).
class PlayerDataPrefs {
public:
    // Keeps the file in the running engine's data folder.
    PlayerDataPrefs();
    // Keeps the file in `dataDir` instead (tests, tools).
    explicit PlayerDataPrefs(std::string dataDir);

    PlayerDataPrefs(const PlayerDataPrefs&) = delete;
    PlayerDataPrefs& operator=(const PlayerDataPrefs&) = delete;

    std::string jsonName = "PlayerData.json";
    // The record in memory; replaced only by Load.
    PlayerData playerData;

    // Data folder, "/", jsonName.
    std::string path() const;
    const std::string& DataDir() const { return dataDir; }
    void SetDataDir(std::string dir) { dataDir = std::move(dir); }

    // Reads the record (or starts a new one) and saves it straight away, so
    // the file exists in its current form after every start-up.
    void Load();

    // The record in `p`; a new record when `p` and its backup are missing or
    // empty. A file that does not read as a record is moved aside as
    // `p`.corrupt-<time> and reported; the backup stands in for it.
    PlayerData LoadDataFromJson(const std::string& p);

    // Writes the whole record. A failure is logged and leaves the last saved
    // file in place; false then. Never throws.
    bool SaveDataToJson();

    // Adds to the cash balance (negative spends) and saves.
    void AddMoney(double money);

private:
    bool SaveLocked();

    std::string dataDir;
    // Guards the record while it is saved or replaced.
    std::mutex lock;
    // Set when the live file is unreadable and could not be moved aside, so
    // the next save does not turn it into the backup.
    bool liveFileBroken = false;
};
