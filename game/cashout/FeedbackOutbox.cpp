/*
 * Keeps feedback requests in an "outbox" folder until the service accepts or finally refuses them,
 * so that a stop of the game does not lose a written one. Plain requests enter through Send and go
 * out at once; cash-out requests are written by Prepare as pending and go out through Release once
 * the saved player record shows the exchange. Init reads the folder back after a stop, and Settle
 * decides on the pending files by the same test. Requests that may go out pass through Launch to
 * the Deliver coroutine, which posts and waits in turn until Delivered or Reject ends it. A
 * generation number, raised at each Start, makes coroutines of an earlier start end without
 * touching the new state.
 */
#include "game/cashout/FeedbackOutbox.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/async/Awaiters.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/json/RecordJson.h"
#include "engine/net/HttpClient.h"
#include "engine/net/Url.h"
#include "engine/runtime/Engine.h"
#include "game/common/utils/CommonUtils.h"
#include "game/common/utils/PrivateFiles.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/GameSettings.h"
#include "game/core/record/PlayerData.h"
#include "game/core/record/PlayerDataPrefs.h"

namespace {

// A file's name is its key plus its stage: key.json may be sent, key.pending waits for the saved
// record, and ".tmp" after either marks one not yet renamed. Load depends on these endings, and on
// ".json" sorting before ".pending".
constexpr const char* entrySuffix = ".json";
constexpr const char* pendingSuffix = ".pending";
constexpr const char* tempSuffix = ".tmp";
constexpr const char* feedbackPath = "/api/feedback";
constexpr double firstRetrySeconds = 2;
constexpr double longestWaitSeconds = 300;
constexpr std::size_t keyBytes = 16;

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the ending.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Accepts 32 lowercase hex digits. Keys from KeyOf must have this form as well, or ReadEntry would
// refuse their files at the next start. With no dot or slash possible, a key can be joined into a
// file name as it is.
bool IsKey(const std::string& text) {
    return text.size() == keyBytes * 2 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// 128 bits from the kernel's generator; the game's seeded random would
// repeat keys across players.
std::string NewKey() {
    unsigned char bytes[keyBytes];
    std::size_t got = 0;
    while (got < keyBytes) {
        // The call may deliver fewer bytes than asked for or be interrupted by a signal, so the
        // loop continues from the count already filled; other errors leave the rest to the
        // fallback below.
        ssize_t n = ::getrandom(bytes + got, keyBytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got < keyBytes) {
        std::random_device device;
        for (; got < keyBytes; ++got) bytes[got] = static_cast<unsigned char>(device());
    }
    static const char* hex = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        // High half first: the byte 0x3f becomes "3f", so 16 bytes give the 32 digits IsKey
        // expects.
        key += hex[b >> 4];
        key += hex[b & 15];
    }
    return key;
}

std::string FeedbackUrl() {
    // Read from the settings at each call, so a waiting request picks up a changed address on its
    // next attempt. Trailing slashes are dropped because the path brings its own.
    std::string base = GameSettings::Current().feedbackBaseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + feedbackPath;
}

// The request itself is wrong: sending it again would get the same answer.
bool IsFinalAnswer(const GameManager::PostResult& result) {
    // Any other outcome carries no answer from the service to judge, so the request is tried
    // again.
    if (result.outcome != engine::HttpOutcome::Success && result.outcome != engine::HttpOutcome::ProtocolError)
        return false;
    long status = result.statusCode;
    // 404 is final, while 503 is tried again. 408 (timeout) and 429 (too many requests) are 4xx
    // codes that describe the moment and not the request, so they are retried too.
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Used both for the stored file and for the text KeyOf hashes. Renaming a field would change the
// keys and make ExchangeFrom refuse pending files already on disk.
nlohmann::json ExchangeJson(const FeedbackOutbox::Exchange& exchange) {
    return nlohmann::json{{"type", static_cast<int>(exchange.type)},
                          {"AwardsNum", exchange.amount},
                          {"tick", exchange.tick},
                          {"email", exchange.email}};
}

std::optional<FeedbackOutbox::Exchange> ExchangeFrom(const nlohmann::json& json) {
    // Types are checked before reading because get() throws on a mismatch. The amount may be an
    // integer or a fraction, as a whole number is a valid amount in either form.
    if (!json.is_object() || !json.contains("type") || !json["type"].is_number_integer() ||
        !json.contains("AwardsNum") || !json["AwardsNum"].is_number() || !json.contains("tick") ||
        !json["tick"].is_number_integer() || !json.contains("email") || !json["email"].is_string())
        return std::nullopt;
    FeedbackOutbox::Exchange exchange;
    exchange.type = static_cast<CardsType>(json["type"].get<int>());
    exchange.amount = json["AwardsNum"].get<double>();
    exchange.tick = json["tick"].get<std::int64_t>();
    exchange.email = json["email"].get<std::string>();
    return exchange;
}

} // namespace

// One request. A list and the running Deliver coroutine share ownership, so the entry outlives its
// removal from the list while Delivered or Reject still uses it.
struct FeedbackOutbox::Entry {
    // Serves as the file's stem and as the Idempotency-Key header of every attempt.
    std::string key;
    std::string record;
    // Unix milliseconds, used to order the entries at start-up. A file without it keeps 0 and so
    // sorts first.
    std::int64_t created = 0;
    // Empty when the request could not be written and lives in memory only.
    std::string path;
    // Set for a cash-out's request: what the record must show for it to go.
    std::optional<Exchange> exchange;
};

namespace {

// Fills `entry` from an entry file's text named `stem`; why it cannot, or empty.
std::string ReadEntry(const std::string& text, const std::string& stem, bool needsExchange, auto& entry) {
    // With exceptions off, broken JSON yields a discarded value, which is not an object and fails
    // the next test.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions*/ false);
    if (!json.is_object() || !json.contains("key") || !json["key"].is_string() || !json.contains("record") ||
        !json["record"].is_string())
        return "not an outbox entry";
    entry.key = json["key"].get<std::string>();
    entry.record = json["record"].get<std::string>();
    if (json.contains("created") && json["created"].is_number_integer())
        entry.created = json["created"].get<std::int64_t>();
    // A malformed exchange leaves this empty. That is accepted for a ready entry, which goes out
    // regardless, but refused below for a pending one, which could not be settled without it.
    if (json.contains("exchange")) entry.exchange = ExchangeFrom(json["exchange"]);
    // Later paths are built from the key, so a key that differs from the file's name would make
    // the outbox rename or remove another file.
    if (!IsKey(entry.key) || entry.key != stem) return "its key does not match its name";
    if (entry.record.empty()) return "it holds no record";
    if (needsExchange && !entry.exchange) return "it names no exchange";
    return {};
}

} // namespace

// Strict mode throws on text that is not UTF-8, which keeps an altered request from being stored
// as if it were the real one. Replacement is for Reject, where an imperfect copy is better than
// none.
std::string FeedbackOutbox::EntryText(const Entry& entry, bool replaceBadText) {
    nlohmann::json json{{"key", entry.key}, {"created", entry.created}, {"record", entry.record}};
    if (entry.exchange) json["exchange"] = ExchangeJson(*entry.exchange);
    return json.dump(-1, ' ', false,
                     replaceBadText ? nlohmann::json::error_handler_t::replace
                                    : nlohmann::json::error_handler_t::strict);
}

// The same type, amount, tick and address give the same key, so a repeated Prepare replaces its
// own file. The tick keeps two exchanges of equal cards by one address apart.
std::string FeedbackOutbox::KeyOf(const Exchange& exchange) {
    // The library's keys are sorted, so the text, and the key, depend on the
    // exchange alone.
    std::string text = "zavrel-exchange " + ExchangeJson(exchange).dump();
    return KestinCommon::CommonUtils::ComputeHash(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Tells whether a record holds the started exchange. Amounts are compared exactly, which works
// because the JSON text of a double reads back to the same value. The tick counts only during
// Processing: a Processing card with tick 100 does not match an exchange with tick 90, but a card
// in a later state matches on type, amount and address alone.
bool FeedbackOutbox::Shows(const PlayerData& record, const Exchange& exchange) {
    for (const ExchangeCardData& card : record.exchangeCardData) {
        if (card.type != exchange.type || card.AwardsNum != exchange.amount) continue;
        if (card.state == CardsExchangeState::none || card.email != exchange.email) continue;
        if (card.state == CardsExchangeState::Processing && card.tick != exchange.tick) continue;
        return true;
    }
    return false;
}

void FeedbackOutbox::Init() {
    const PlayerData* record = nullptr;
    // Having no record yet is not fatal: ready entries are still loaded and sent, and Settle
    // leaves the pending ones where they are.
    try {
        record = &PlayerMananger::Instance().playerData();
    } catch (const std::logic_error&) {
        engine::Log::Warning("FeedbackOutbox: started before the player's record; pending requests wait");
    }
    engine::Engine* engine = engine::Engine::Current();
    if (!engine || engine->Options().dataDir.empty()) {
        engine::Log::Warning("FeedbackOutbox: no data folder set; using the working folder");
        Init(".", record);
        return;
    }
    Init(engine->Options().dataDir, record);
}

void FeedbackOutbox::Init(const std::string& dataDir, const PlayerData* record) {
    try {
        // Start must come before Load, which needs the folder path and launches coroutines under
        // the new generation.
        Start(dataDir);
        Load(record);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("FeedbackOutbox: could not start: ") + e.what());
    }
}

// Used by Prepare and Send when the outbox was never started or belongs to an earlier engine.
void FeedbackOutbox::StartOver() {
    engine::Engine* engine = engine::Engine::Current();
    // Without the start-up's record: pending entries are not settled here.
    Init(engine && !engine->Options().dataDir.empty() ? engine->Options().dataDir : std::string("."), nullptr);
}

void FeedbackOutbox::Start(const std::string& dataDir) {
    engine::Engine* engine = engine::Engine::Current();
    engineId = engine ? engine->Id() : 0;
    // Deliver compares its own number with this one, after each answer and before each round, and
    // ends when they differ.
    ++generation;
    // Clears memory only. The files stay and Load reads them back, but entries without a file are
    // gone.
    entries.clear();
    pending.clear();
    counters = Counters();
    refusedLogged.clear();
    folder = (std::filesystem::path(dataDir) / "outbox").string();
}

std::string FeedbackOutbox::EntryPath(const std::string& key) const {
    return (std::filesystem::path(folder) / (key + entrySuffix)).string();
}

std::string FeedbackOutbox::PendingPath(const std::string& key) const {
    return (std::filesystem::path(folder) / (key + pendingSuffix)).string();
}

// Reports a named point in an entry's life to onStep, when one is set; otherwise it does nothing.
void FeedbackOutbox::Step(std::string_view step, const std::string& path) {
    if (onStep) onStep(step, path);
}

void FeedbackOutbox::Load(const PlayerData* record) {
    // A link in place of the folder is not followed: nothing is read or
    // written through it.
    if (auto failure = PrivateFiles::MakeFolder(folder)) {
        engine::Log::Error("FeedbackOutbox: cannot " + failure->Text() + "; nothing waiting there is sent");
        return;
    }
    // Names are collected before any work because the loop below renames and removes files, and a
    // directory iterator need not cope with changes made under it. The "rejected" and "unreadable"
    // subfolders match no ending and are passed over.
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = item.path().filename().string();
        if (EndsWith(name, entrySuffix) || EndsWith(name, std::string(entrySuffix) + tempSuffix) ||
            EndsWith(name, pendingSuffix) || EndsWith(name, std::string(pendingSuffix) + tempSuffix))
            names.push_back(name);
    }
    // A ready entry sorts before the pending one of the same key.
    std::sort(names.begin(), names.end());

    std::vector<std::shared_ptr<Entry>> loaded;
    for (const std::string& name : names) {
        std::string path = (std::filesystem::path(folder) / name).string();
        // Tested before the plain temporary case, since both end in ".tmp" but have opposite
        // fates: this one is dropped, a ".json.tmp" is sent.
        if (EndsWith(name, std::string(pendingSuffix) + tempSuffix)) {
            // The game stopped while writing it, before the record was saved.
            if (::unlink(path.c_str()) == 0) engine::Log::Info("FeedbackOutbox: removed the unfinished " + path);
            continue;
        }
        if (EndsWith(name, pendingSuffix)) {
            Settle(path, record, loaded);
            continue;
        }
        bool temporary = EndsWith(name, tempSuffix);
        PrivateFiles::FileText file = PrivateFiles::Read(path, /*followLinks*/ false);
        if (file.status == PrivateFiles::ReadStatus::Missing) continue;
        // Holds the read error unless the file was read, in which case ReadEntry's verdict
        // replaces it.
        std::string why = file.error;
        auto entry = std::make_shared<Entry>();
        if (file.status == PrivateFiles::ReadStatus::Read)
            why = ReadEntry(file.text, name.substr(0, name.find('.')), /*needsExchange*/ false, *entry);
        if (!why.empty()) {
            KeepUnreadable(path, why);
            continue;
        }
        entry->path = EntryPath(entry->key);
        if (temporary) {
            // Written whole and synced before a crash stopped the rename: the
            // request was made, so it goes out.
            if (std::filesystem::exists(std::filesystem::symlink_status(entry->path))) {
                ::unlink(path.c_str());
                // The ready file sorts before its temporary twin and was handled earlier in this
                // loop, so the twin is surplus.
                continue;
            }
            // If the rename fails, the entry keeps its temporary path and is sent from there, and
            // Delivered then removes the right file.
            if (::rename(path.c_str(), entry->path.c_str()) != 0) entry->path = path;
        }
        loaded.push_back(std::move(entry));
    }
    // Oldest first, as they were made.
    std::stable_sort(loaded.begin(), loaded.end(),
                     [](const auto& a, const auto& b) { return a->created < b->created; });
    for (auto& entry : loaded) {
        entries.push_back(entry);
        Launch(entry);
    }
}

// Decides on one pending file. Unreadable ones are put aside, without a record they stay, without
// the exchange in the record they are deleted, and otherwise they are promoted and added to
// `loaded`, unless the ready twin is already there.
void FeedbackOutbox::Settle(const std::string& path, const PlayerData* record,
                            std::vector<std::shared_ptr<Entry>>& loaded) {
    const std::string name = FileName(path);
    PrivateFiles::FileText file = PrivateFiles::Read(path, /*followLinks*/ false);
    if (file.status == PrivateFiles::ReadStatus::Missing) return;
    auto entry = std::make_shared<Entry>();
    std::string why = file.error;
    if (file.status == PrivateFiles::ReadStatus::Read)
        why = ReadEntry(file.text, name.substr(0, name.find('.')), /*needsExchange*/ true, *entry);
    if (!why.empty()) {
        KeepUnreadable(path, why);
        return;
    }
    // The file is left untouched for a later start and is not put in the pending list, so Count
    // does not include it.
    if (!record) {
        engine::Log::Warning("FeedbackOutbox: request " + entry->key +
                             " stays pending: there is no player record to settle it against");
        return;
    }
    entry->path = path;
    if (!Shows(*record, *entry->exchange)) {
        // The game stopped before the record with the exchange was saved:
        // no cash was taken, so nothing may be asked for.
        ++counters.dropped;
        // A file already gone counts as removed.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            engine::Log::Error("FeedbackOutbox: could not remove " + path + " (" + std::strerror(errno) +
                               "), a request for an exchange the player's record does not show; it is not sent");
            return;
        }
        // Makes the removal itself durable, so that a power cut does not bring the file back.
        PrivateFiles::SyncFolder(path);
        engine::Log::Warning("FeedbackOutbox: removed request " + entry->key +
                             ": the game stopped before the exchange it asks for was saved; it is never sent");
        return;
    }
    // The ready entry of the same key, already loaded, is the same request.
    for (const auto& other : loaded) {
        // This works because Load goes through sorted names: for one key, ".json" and ".json.tmp"
        // come before ".pending".
        if (other->key == entry->key) {
            ::unlink(path.c_str());
            PrivateFiles::SyncFolder(path);
            return;
        }
    }
    // The result can be ignored: on failure the entry still points at the pending file and is sent
    // from it.
    Promote(*entry);
    engine::Log::Info("FeedbackOutbox: request " + entry->key +
                      " was left pending by a stop after the exchange was saved; it goes out now");
    loaded.push_back(std::move(entry));
}

// Turns a pending file into a ready one by renaming it, so no moment exists with a half-written
// ready file. The path changes only after the rename succeeds. A failed folder sync is logged but
// still returns true, as the file already has its new name.
bool FeedbackOutbox::Promote(Entry& entry) {
    const std::string ready = EntryPath(entry.key);
    if (::rename(entry.path.c_str(), ready.c_str()) != 0) {
        // Sent from where it is; a start before it is taken settles it again.
        engine::Log::Warning("FeedbackOutbox: could not rename " + entry.path + " to " + ready + ": " +
                             std::strerror(errno));
        return false;
    }
    entry.path = ready;
    if (auto failure = PrivateFiles::SyncFolder(ready))
        engine::Log::Warning("FeedbackOutbox: released " + entry.key + " but " + failure->Text());
    return true;
}

// First half of a cash-out: returns the key to hand to Release once the record is saved, or
// nothing, in which case the caller must not take the cash. Exceptions, such as an address that is
// not UTF-8, also end in nothing.
std::optional<std::string> FeedbackOutbox::Prepare(const Exchange& exchange, const std::string& recordJson) {
    try {
        engine::Engine* engine = engine::Engine::Current();
        // An empty folder means never started; a different engine id means the state in memory
        // belongs to an earlier run.
        if (folder.empty() || (engine && engine->Id() != engineId)) StartOver();
        auto entry = std::make_shared<Entry>();
        entry->key = KeyOf(exchange);
        entry->record = recordJson;
        entry->created = engine::Clock::UnixMilliseconds();
        entry->exchange = exchange;
        // Built before the disk is touched, so a text that cannot be encoded leaves no file
        // behind.
        const std::string text = EntryText(*entry, /*replaceBadText*/ false);
        const std::string path = PendingPath(entry->key);
        const std::string temp = path + tempSuffix;
        std::string failure;
        if (auto folderFailure = PrivateFiles::MakeFolder(folder)) {
            failure = folderFailure->Text();
        } else if (auto writeFailure = PrivateFiles::WriteTemporary(temp, text)) {
            failure = writeFailure->Text();
        } else {
            Step("pending-temp", temp);
            // The entry gets its pending name only once it is whole, which lets Load discard a
            // ".pending.tmp" without reading it.
            if (::rename(temp.c_str(), path.c_str()) != 0) {
                failure = PrivateFiles::StepError{"rename " + temp, errno}.Text();
                ::unlink(temp.c_str());
            } else if (auto syncFailure = PrivateFiles::SyncFolder(path)) {
                // Unsynced, a power cut could lose the entry and keep the
                // record saved after it.
                failure = syncFailure->Text();
                ::unlink(path.c_str());
            }
        }
        if (!failure.empty()) {
            engine::Log::Error("FeedbackOutbox: could not write the request down (" + failure +
                               "); the exchange is not started");
            return std::nullopt;
        }
        Step("pending", path);
        entry->path = path;
        // The file of an equal key has just been overwritten, so the older entry in memory goes
        // too and Release finds exactly one.
        std::erase_if(pending, [&](const auto& e) { return e->key == entry->key; });
        pending.push_back(entry);
        return entry->key;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("FeedbackOutbox: could not write the request down (") + e.what() +
                           "); the exchange is not started");
        return std::nullopt;
    }
}

void FeedbackOutbox::Release(const std::string& key) {
    try {
        auto found = std::find_if(pending.begin(), pending.end(), [&](const auto& e) { return e->key == key; });
        if (found == pending.end()) {
            engine::Log::Warning("FeedbackOutbox: no pending request " + key + " to release");
            return;
        }
        // A copy of the pointer, because erasing below invalidates `found` and drops the list's
        // share of the entry.
        std::shared_ptr<Entry> entry = *found;
        Step("release", entry->path);
        // Asks the file and not the record in memory, which shows the exchange even when saving it
        // failed.
        if (!SavedRecordShows(*entry->exchange)) {
            engine::Log::Error("FeedbackOutbox: the exchange of request " + key +
                               " is not in the saved record; the request waits, and the next start sends it only if "
                               "the record it loads shows the exchange");
            return;
        }
        pending.erase(found);
        // Sending goes ahead even if the rename fails, from the pending file.
        Promote(*entry);
        Step("released", entry->path);
        entries.push_back(entry);
        Launch(entry);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("FeedbackOutbox: could not release request ") + key + ": " + e.what());
    }
}

// The outbox lies directly inside the data folder, so its parent is where the record is looked
// for. A record that is missing, unreadable or not parseable counts as not showing the exchange,
// which makes Release hold the request back.
bool FeedbackOutbox::SavedRecordShows(const Exchange& exchange) const {
    PlayerDataPrefs prefs(std::filesystem::path(folder).parent_path().string());
    PrivateFiles::FileText file = PrivateFiles::Read(prefs.path(), /*followLinks*/ false);
    PlayerData saved;
    return file.status == PrivateFiles::ReadStatus::Read && engine::TryFromJson(file.text, saved) &&
           Shows(saved, exchange);
}

// Unlike Prepare, a disk failure does not stop the request: an empty path marks it as living in
// memory, and it is still sent.
void FeedbackOutbox::Send(const std::string& recordJson) {
    try {
        engine::Engine* engine = engine::Engine::Current();
        if (folder.empty() || (engine && engine->Id() != engineId)) StartOver();
        auto entry = std::make_shared<Entry>();
        // There is no exchange to derive a key from, so two calls with the same record are two
        // separate requests.
        entry->key = NewKey();
        entry->record = recordJson;
        entry->created = engine::Clock::UnixMilliseconds();
        entry->path = EntryPath(entry->key);

        std::string text;
        try {
            text = EntryText(*entry, /*replaceBadText*/ false);
        } catch (const nlohmann::json::exception& e) {
            entry->path.clear();
            engine::Log::Error(std::string("FeedbackOutbox: the record cannot be written down (") + e.what() +
                               "); it is sent from memory only");
        }
        // The folder is tried in any case, but a failure is reported only if the entry was still
        // meant to be written.
        if (auto failure = PrivateFiles::MakeFolder(folder); failure && !entry->path.empty()) {
            entry->path.clear();
            engine::Log::Error("FeedbackOutbox: cannot " + failure->Text() +
                               "; the request is sent from memory only and is lost if the game stops first");
        }
        if (!entry->path.empty()) {
            if (auto failure = PrivateFiles::Replace(entry->path, text)) {
                std::error_code ec;
                // Replace can fail after the file is in place, so the disk is asked which case
                // this is. Clearing the path of an existing file would leave it behind after
                // delivery, to be sent again.
                if (std::filesystem::is_regular_file(std::filesystem::symlink_status(entry->path, ec))) {
                    // Only the folder's sync failed: the entry is there.
                    engine::Log::Warning("FeedbackOutbox: wrote " + entry->path + " but " + failure->Text());
                } else {
                    entry->path.clear();
                    engine::Log::Error("FeedbackOutbox: could not write the request (" + failure->Text() +
                                       "); it is sent from memory only and is lost if the game stops first");
                }
            }
        }
        entries.push_back(entry);
        Launch(entry);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("FeedbackOutbox: could not take the request: ") + e.what());
    }
}

// Without an engine the entry stays in the list and is counted as waiting, but no coroutine runs
// for it.
void FeedbackOutbox::Launch(std::shared_ptr<Entry> entry) {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        engine::Log::Warning("FeedbackOutbox: no engine is running; the request waits for the next start");
        return;
    }
    engine->StartRoutine(Deliver(std::move(entry), generation));
}

// Delivers one entry, repeating until the service accepts it, refuses it for good, or the outbox
// is started anew. The entry is taken by shared pointer so that it survives the suspensions.
engine::Task<void> FeedbackOutbox::Deliver(std::shared_ptr<Entry> entry, std::uint64_t startedIn) {
    int failures = 0;
    while (startedIn == generation) {
        const std::string url = FeedbackUrl();
        const std::string refusal = AddressRefusal(url);
        if (refusal.empty()) {
            engine::HttpRequestOptions options;
            // The key is the same on each attempt, so if the service took the request but its
            // answer was lost, the repeat can be recognised.
            options.headers.push_back({"Idempotency-Key", entry->key});
            // A redirect could take the address elsewhere, past the https rule.
            options.followRedirects = false;
            Step("posting", entry->path);
            GameManager::PostResult result = co_await GameManager::PostRequest(url, entry->record, options);
            // The outbox may have restarted during the wait for the answer. The lists, counters
            // and possibly the file then belong to a newer coroutine, so the answer is dropped.
            if (startedIn != generation) co_return;
            ++counters.attempts;
            if (result.Succeeded()) {
                Delivered(*entry);
                co_return;
            }
            if (IsFinalAnswer(result)) {
                Reject(*entry, result.statusCode);
                co_return;
            }
        } else {
            ++counters.refusedAddress;
            // Waiting entries come here on every round; remembering the address logs it once
            // instead of once per attempt, and a different refused address is logged again.
            if (refusedLogged != url) {
                refusedLogged = url;
                engine::Log::Error("FeedbackOutbox: " + refusal + "; redemption requests wait in the outbox");
            }
        }
        // A refused address counts as a failure too, so the checks become rarer while the setting
        // stays as it is.
        ++failures;
        co_await engine::WaitForSecondsRealtime(RetryDelay(failures));
    }
}

void FeedbackOutbox::Delivered(Entry& entry) {
    Step("delivered", entry.path);
    ++counters.delivered;
    // Compared by identity, not by key. The caller's shared pointer keeps `entry` valid after this
    // removal.
    std::erase_if(entries, [&](const auto& e) { return e.get() == &entry; });
    if (entry.path.empty()) return;
    if (::unlink(entry.path.c_str()) != 0 && errno != ENOENT) {
        // Sent again at the next start; the service stores it once.
        engine::Log::Warning("FeedbackOutbox: delivered " + entry.key + " but could not remove " + entry.path + ": " +
                             std::strerror(errno));
        return;
    }
    PrivateFiles::SyncFolder(entry.path);
}

// Ends a request the service will not accept, keeping a copy in "rejected", which Load does not
// search, so that it can be looked into without being sent again.
void FeedbackOutbox::Reject(Entry& entry, long statusCode) {
    ++counters.rejected;
    std::erase_if(entries, [&](const auto& e) { return e.get() == &entry; });
    const std::string asideFolder = (std::filesystem::path(folder) / "rejected").string();
    const std::string target = (std::filesystem::path(asideFolder) / (entry.key + entrySuffix)).string();
    std::string keptAs;
    if (auto failure = PrivateFiles::MakeFolder(asideFolder)) {
        keptAs = "could not keep it aside (" + failure->Text() + ")";
    } else if (!entry.path.empty()) {
        std::string error;
        // The name returned may differ from the target, so an earlier file there is not
        // overwritten.
        if (auto name = PrivateFiles::MoveToFreeName(entry.path, target, error)) {
            PrivateFiles::SyncFolder(*name);
            // The move changed two folders, and both need syncing for it to survive a power cut.
            PrivateFiles::SyncFolder(entry.path);
            keptAs = "kept it as " + *name;
        } else {
            keptAs = "could not move it aside (" + error + "), so it is sent again at the next start";
        }
    } else {
        // A memory-only entry may be one whose text could not be encoded, so bad bytes are
        // replaced here to keep at least a readable copy.
        std::string text = EntryText(entry, /*replaceBadText*/ true);
        if (auto writeFailure = PrivateFiles::Replace(target, text))
            keptAs = "could not keep it (" + writeFailure->Text() + ")";
        else keptAs = "kept it as " + target;
    }
    engine::Log::Error("FeedbackOutbox: the feedback service refused request " + entry.key + " with HTTP " +
                       std::to_string(statusCode) + "; it is not sent again; " + keptAs);
}

// Moves a file that cannot be used out of Load's sight without deleting it. It keeps its full
// name, so its stage can still be told. If the move fails it stays and is tried again at the next
// start.
void FeedbackOutbox::KeepUnreadable(const std::string& path, const std::string& why) {
    const std::string asideFolder = (std::filesystem::path(folder) / "unreadable").string();
    std::string keptAs;
    if (auto failure = PrivateFiles::MakeFolder(asideFolder)) {
        keptAs = "left it in place (" + failure->Text() + ")";
    } else {
        std::string error;
        std::string target = (std::filesystem::path(asideFolder) / FileName(path)).string();
        if (auto name = PrivateFiles::MoveToFreeName(path, target, error)) keptAs = "kept it as " + *name;
        else keptAs = "left it in place (" + error + ")";
    }
    engine::Log::Error("FeedbackOutbox: " + path + " could not be read (" + why + "); " + keptAs);
}

// Returns the reason an address may not be used, or an empty text if it may. Plain http is
// accepted for the loopback only, since that traffic does not leave the machine.
std::string FeedbackOutbox::AddressRefusal(const std::string& url) {
    auto parsed = engine::Url::Parse(url);
    if (!parsed) return "the feedback address " + url + " is not an http or https address";
    if (parsed->Scheme() == "http" && !parsed->IsLoopback())
        return "the feedback address " + url +
               " is plain http to another machine; the player's e-mail address goes there only over https";
    return {};
}

// Doubles from 2 seconds: failures 1, 2 and 3 wait 2, 4 and 8 seconds, the eighth 256, and from
// the ninth on 512 is cut to 300. The loop stops at the limit, so a long outage cannot make the
// value grow without bound.
double FeedbackOutbox::RetryDelay(int failedAttempts) {
    double wait = firstRetrySeconds;
    for (int i = 1; i < failedAttempts && wait < longestWaitSeconds; ++i) wait *= 2;
    return std::min(wait, longestWaitSeconds);
}

// The two queue sizes are taken from the lists at this moment; the other numbers have been added
// up since the last Start.
FeedbackOutbox::Counters FeedbackOutbox::Count() const {
    Counters now = counters;
    now.waiting = static_cast<int>(entries.size());
    now.pending = static_cast<int>(pending.size());
    return now;
}
