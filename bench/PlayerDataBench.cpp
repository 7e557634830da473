// Saving a late-game player record, beside its floor: the very same bytes
// written with the same file steps (temp file, fsync, backup link, rename,
// folder fsync) but without serialising. The difference is what the record
// and its JSON cost on every tap's save.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/json/RecordJson.h"
#include "game/core/record/PlayerDataPrefs.h"

namespace {

namespace fs = std::filesystem;

constexpr int amountCount = 8;
constexpr int cardKinds = 9;

// Builds the same record on each call, so the save, the bare write and the serialising benchmark
// start from equal data. Members it leaves unset keep the defaults of PlayerData.
PlayerData LateGameRecord() {
    PlayerData data;
    data.level = 48;
    data.exp = 98'765.4321;
    data.money = 287.36;
    data.processNum = 17;
    data.LoginLastTimeTick = 638'412'345'678'901'234;
    data.guideState = GuideState::complete;
    data.dailyCheck_LastTimeTick = 638'412'300'000'000'000;
    data.dailyCheck_NewUserFirstNotAD = 1;
    data.dailyCheck_checkDays = 5;
    data.taskIdList = {4, 9, 13, 21, 30};
    data.taskProcess = {3, 10, 0, 7, 1};
    data.awardsProcess = 3;
    // Ten rows whose last number falls from 1000 to 340.75 (1000 - 73.25 * 9).
    for (int i = 0; i < 10; ++i)
        data.ranklist.push_back({"k" + std::to_string(i) + "****@mail.test", "03/1" + std::to_string(i % 10) + "/2024",
                                 1000.0 - 73.25 * i});
    data.exchangeAwardsData = {3, 1, 6, 27, {1, 1, 0, 0}};
    const int amounts[amountCount] = {50, 100, 200, 300, 500, 800, 1000, 2000};
    // One card per pairing of amount and kind, 8 * 9 = 72 in all, so this list makes up much of
    // the JSON. adNumVerifying rises with the amount's index, from 200 for the first to 550 for
    // the last.
    for (int a = 0; a < amountCount; ++a) {
        for (int kind = 1; kind <= cardKinds; ++kind) {
            ExchangeCardData card;
            card.type = static_cast<CardsType>(kind);
            card.AwardsNum = amounts[a];
            card.day1 = 3;
            card.day2 = 7;
            card.adNumProcess = 30;
            card.adNumVerifying = 200 + 50 * a;
            // Three of the 72 cards, all at amount 50: kind 1 is Verifying, kinds 2 and 3 are
            // Processing. The rest keep the card's default state, email and progress.
            if (a == 0 && kind <= 3) { // a few exchanges under way
                card.state = kind == 1 ? CardsExchangeState::Verifying : CardsExchangeState::Processing;
                card.email = "player.name@mail.test";
                card.currAdNumProcess = 30;
                card.currAdNumVerifying = 41;
                card.tick = 638'411'000'000'000'000;
            }
            data.exchangeCardData.push_back(card);
        }
    }
    return data;
}

// Owns a fresh folder for one benchmark run and deletes it with its contents at the end of the
// scope.
struct TempFolder {
    fs::path dir;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "zavrel-playerdata-bench-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
        // buffer; afterwards the pattern holds the real path.
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
    }
    ~TempFolder() { fs::remove_all(dir); }
};

void BM_PlayerDataSave(benchmark::State& state) {
    engine::Log::SetEchoToStderr(false);
    // Declared before prefs, so it is destroyed after it and the folder outlives the object that
    // saves into it.
    TempFolder folder;
    PlayerDataPrefs prefs(folder.dir.string());
    prefs.playerData = LateGameRecord();
    // Measured once, outside the timed loop, so both figures below describe the starting record.
    std::size_t bytes = engine::ToJson(prefs.playerData, true).size();
    for (auto _ : state) {
        prefs.playerData.exp += 1; // a tap's change, as in play
        if (!prefs.SaveDataToJson()) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["fileBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PlayerDataSave)->Unit(benchmark::kMicrosecond);

// The same steps as the save, by hand, with the text made once up front.
void BM_SameBytesWriteAndRename(benchmark::State& state) {
    TempFolder folder;
    const std::string text = engine::ToJson(LateGameRecord(), true);
    const std::string live = (folder.dir / "PlayerData.json").string();
    const std::string temp = live + ".tmp";
    const std::string backup = live + ".bak";
    // The four names are PlayerData.json with nothing added, .tmp, .bak and .bak.tmp.
    const std::string scratch = backup + ".tmp";
    const std::string dir = folder.dir.string();
    for (auto _ : state) {
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::fsync(fd) != 0) {
            state.SkipWithError("write failed");
            break;
        }
        ::close(fd);
        ::unlink(scratch.c_str());
        // link refuses a name that exists, so the old file is linked under the scratch name and
        // then renamed over the backup in one step. On the first pass there is no live file, the
        // link fails and no backup is made.
        if (::link(live.c_str(), scratch.c_str()) == 0) ::rename(scratch.c_str(), backup.c_str());
        // Replaces the live name in one step; the previous content lives on through the backup's
        // link.
        if (::rename(temp.c_str(), live.c_str()) != 0) {
            state.SkipWithError("rename failed");
            break;
        }
        // The renames are changes to the folder, so the folder is synced as well as the file.
        int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dirFd);
        ::close(dirFd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["fileBytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SameBytesWriteAndRename)->Unit(benchmark::kMicrosecond);

// The serialising part alone, which is all the save adds to the floor.
void BM_PlayerDataToJson(benchmark::State& state) {
    // Unlike in the save benchmark, the record stays unchanged between passes. DoNotOptimize keeps
    // the compiler from dropping the unused string.
    PlayerData data = LateGameRecord();
    for (auto _ : state) benchmark::DoNotOptimize(engine::ToJson(data, true));
}
BENCHMARK(BM_PlayerDataToJson)->Unit(benchmark::kMicrosecond);

} // namespace
