/*
 * Keeps feedback requests on disk until the service has answered them, and posts them in
 * background routines. Send writes an entry and Load restores the ones left from earlier; both add
 * it to the entries list and pass it to Launch, which starts one Deliver routine per entry.
 * Deliver loops over post and wait until the answer leads to Delivered or Reject, which take the
 * entry off the list and deal with its file. The generation number ties the routines to one Init:
 * a new Init raises it, and older routines stop without touching the new state.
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
#include "engine/net/HttpClient.h"
#include "engine/net/Url.h"
#include "engine/runtime/Engine.h"
#include "game/core/GameManager.h"
#include "game/core/GameSettings.h"
#include "game/core/PrivateFiles.h"

namespace {

constexpr const char* entrySuffix = ".json";
constexpr const char* tempSuffix = ".tmp";
constexpr const char* feedbackPath = "/api/feedback";
constexpr double firstRetrySeconds = 2;
constexpr double longestWaitSeconds = 300;
constexpr std::size_t keyBytes = 16;

// The size test comes first because the subtraction would wrap round for a text shorter than the
// ending.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Accepts exactly what NewKey produces: 32 lowercase hex digits. Such a key holds no dot or slash,
// so it can be used as a file name.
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
    // The kernel may hand over fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from what it has.
    while (got < keyBytes) {
        ssize_t n = ::getrandom(bytes + got, keyBytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // Bytes already received are kept, and only the rest comes from the standard library's device.
    if (got < keyBytes) {
        std::random_device device;
        for (; got < keyBytes; ++got) bytes[got] = static_cast<unsigned char>(device());
    }
    static const char* hex = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        // High half first: the byte 0xA7 becomes "a7".
        key += hex[b >> 4];
        key += hex[b & 15];
    }
    return key;
}

// Trailing slashes of the base are dropped because the path brings its own. The setting is read at
// each call, so a changed address takes effect at the next attempt.
std::string FeedbackUrl() {
    std::string base = GameSettings::Current().feedbackBaseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + feedbackPath;
}

// The request itself is wrong: sending it again would get the same answer.
bool IsFinalAnswer(const GameManager::PostResult& result) {
    // Without one of these outcomes the status code says nothing final, and the request is tried
    // again.
    if (result.outcome != engine::HttpOutcome::Success && result.outcome != engine::HttpOutcome::ProtocolError)
        return false;
    long status = result.statusCode;
    // So 400 and 404 end the retries, while 408, 429 and 503 leave them running.
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

} // namespace

// Shared by the entries list and the entry's Deliver routine, so it outlives its removal from the
// list until that routine ends.
struct FeedbackOutbox::Entry {
    std::string key;
    std::string record;
    std::int64_t created = 0;
    // Empty when the request could not be written and lives in memory only.
    std::string path;
};

std::string FeedbackOutbox::EntryText(const Entry& entry, bool replaceBadText) {
    return nlohmann::json{{"key", entry.key}, {"created", entry.created}, {"record", entry.record}}.dump(
        -1, ' ', false,
        replaceBadText ? nlohmann::json::error_handler_t::replace : nlohmann::json::error_handler_t::strict);
}

void FeedbackOutbox::Init() {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine || engine->Options().dataDir.empty()) {
        engine::Log::Warning("FeedbackOutbox: no data folder set; using the working folder");
        Init(".");
        return;
    }
    Init(engine->Options().dataDir);
}

// Start comes before Load so that folder is set even if loading throws; Send can then still use
// the outbox. An exception is logged here and does not reach the caller.
void FeedbackOutbox::Init(const std::string& dataDir) {
    try {
        Start(dataDir);
        Load();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("FeedbackOutbox: could not start: ") + e.what());
    }
}

void FeedbackOutbox::Start(const std::string& dataDir) {
    engine::Engine* engine = engine::Engine::Current();
    engineId = engine ? engine->Id() : 0;
    // From here on the routines of the previous start see a different number and quit. Clearing
    // the list drops only the memory side; the files stay for Load to find.
    ++generation;
    entries.clear();
    counters = Counters();
    refusedLogged.clear();
    folder = (std::filesystem::path(dataDir) / "outbox").string();
}

std::string FeedbackOutbox::EntryPath(const std::string& key) const {
    return (std::filesystem::path(folder) / (key + entrySuffix)).string();
}

void FeedbackOutbox::Load() {
    // A link in place of the folder is not followed: nothing is read or
    // written through it.
    if (auto failure = PrivateFiles::MakeFolder(folder)) {
        engine::Log::Error("FeedbackOutbox: cannot " + failure->Text() + "; nothing waiting there is sent");
        return;
    }
    // The names are gathered before any file is handled, because the loop below renames, moves and
    // deletes files in the same folder.
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = item.path().filename().string();
        // Subfolders are not entered, so what was set aside in "rejected" and "unreadable" is not
        // loaded again.
        if (EndsWith(name, entrySuffix) || EndsWith(name, std::string(entrySuffix) + tempSuffix)) names.push_back(name);
    }
    // This puts "k.json" ahead of "k.json.tmp", so a finished entry is dealt with before its
    // temporary twin. It also gives entries made in the same millisecond a repeatable order.
    std::sort(names.begin(), names.end());

    std::vector<std::shared_ptr<Entry>> loaded;
    for (const std::string& name : names) {
        std::string path = (std::filesystem::path(folder) / name).string();
        bool temporary = EndsWith(name, tempSuffix);
        PrivateFiles::FileText file = PrivateFiles::Read(path, /*followLinks*/ false);
        if (file.status == PrivateFiles::ReadStatus::Missing) continue;
        // An empty reason means the entry is usable; a failed read or any failed check below fills
        // it in.
        std::string why = file.error;
        auto entry = std::make_shared<Entry>();
        if (file.status == PrivateFiles::ReadStatus::Read) {
            nlohmann::json json = nlohmann::json::parse(file.text, nullptr, /*allow_exceptions*/ false);
            // Cut at the first dot, so "k.json" and "k.json.tmp" both give "k".
            std::string stem = name.substr(0, name.find('.'));
            if (!json.is_object() || !json.contains("key") || !json["key"].is_string() || !json.contains("record") ||
                !json["record"].is_string()) {
                why = "not an outbox entry";
            } else {
                entry->key = json["key"].get<std::string>();
                entry->record = json["record"].get<std::string>();
                // The time is optional: an entry without it keeps 0 and is sent ahead of the dated
                // ones.
                if (json.contains("created") && json["created"].is_number_integer())
                    entry->created = json["created"].get<std::int64_t>();
                // The path is rebuilt from the key below, so the key must be well formed and agree
                // with the file it came from.
                if (!IsKey(entry->key) || entry->key != stem) why = "its key does not match its name";
                else if (entry->record.empty()) why = "it holds no record";
            }
        }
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
                continue;
            }
            // If the rename fails, the entry keeps its temporary path, so that delivery removes
            // the file that really exists.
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

// The entry is written before it is launched, so a stop in between leaves a file for the next
// Load. Each failure to write clears the path and the request still goes out from memory.
void FeedbackOutbox::Send(const std::string& recordJson) {
    try {
        engine::Engine* engine = engine::Engine::Current();
        // Covers a call before any Init and a change of engine. With no engine running, a folder
        // that is already set stays in use.
        if (folder.empty() || (engine && engine->Id() != engineId)) Init();
        auto entry = std::make_shared<Entry>();
        entry->key = NewKey();
        entry->record = recordJson;
        entry->created = engine::Clock::UnixMilliseconds();
        entry->path = EntryPath(entry->key);

        std::string text;
        try {
            // Strict, because a file with replaced characters would hold a different record from
            // the one handed over. The post uses the original bytes in either case.
            text = EntryText(*entry, /*replaceBadText*/ false);
        } catch (const nlohmann::json::exception& e) {
            entry->path.clear();
            engine::Log::Error(std::string("FeedbackOutbox: the record cannot be written down (") + e.what() +
                               "); it is sent from memory only");
        }
        // Made again for each request, since the folder may have been removed since loading or
        // could not be made then. The second condition avoids a further message for an entry that
        // is in memory only already.
        if (auto failure = PrivateFiles::MakeFolder(folder); failure && !entry->path.empty()) {
            entry->path.clear();
            engine::Log::Error("FeedbackOutbox: cannot " + failure->Text() +
                               "; the request is sent from memory only and is lost if the game stops first");
        }
        if (!entry->path.empty()) {
            if (auto failure = PrivateFiles::Replace(entry->path, text)) {
                std::error_code ec;
                // Replace can fail after the file is in place. The path is kept in that case, or
                // delivery would leave the file behind to be sent again.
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
        // Listed before launching, so the entry is there to be erased whenever its routine
        // finishes.
        entries.push_back(entry);
        Launch(entry);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("FeedbackOutbox: could not take the request: ") + e.what());
    }
}

// Without an engine the entry stays in the list and is counted as waiting, but nothing posts it in
// this generation.
void FeedbackOutbox::Launch(std::shared_ptr<Entry> entry) {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        engine::Log::Warning("FeedbackOutbox: no engine is running; the request waits for the next start");
        return;
    }
    engine->StartRoutine(Deliver(std::move(entry), generation));
}

// The entry is taken by value: Delivered and Reject erase it from the list while they still use it
// by reference, and this copy keeps it alive.
engine::Task<void> FeedbackOutbox::Deliver(std::shared_ptr<Entry> entry, std::uint64_t startedIn) {
    int failures = 0;
    while (startedIn == generation) {
        const std::string url = FeedbackUrl();
        const std::string refusal = AddressRefusal(url);
        if (refusal.empty()) {
            engine::HttpRequestOptions options;
            options.headers.push_back({"Idempotency-Key", entry->key});
            // A redirect could take the address elsewhere, past the https rule.
            options.followRedirects = false;
            GameManager::PostResult result = co_await GameManager::PostRequest(url, entry->record, options);
            // An Init during the post has cleared the list and reloaded the file into a new entry.
            // This routine must then neither count nor remove anything; the new one posts again
            // under the same key.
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
            // A refused address counts as a failure and waits like one, so a corrected setting is
            // picked up without a restart.
            ++counters.refusedAddress;
            if (refusedLogged != url) {
                refusedLogged = url;
                engine::Log::Error("FeedbackOutbox: " + refusal + "; redemption requests wait in the outbox");
            }
        }
        ++failures;
        // The loop condition is tested again after the wait, which ends routines whose generation
        // passed meanwhile.
        co_await engine::WaitForSecondsRealtime(RetryDelay(failures));
    }
}

void FeedbackOutbox::Delivered(Entry& entry) {
    ++counters.delivered;
    std::erase_if(entries, [&](const auto& e) { return e.get() == &entry; });
    if (entry.path.empty()) return;
    // A file that is already gone is as good as removed.
    if (::unlink(entry.path.c_str()) != 0 && errno != ENOENT) {
        // Sent again at the next start; the service stores it once.
        engine::Log::Warning("FeedbackOutbox: delivered " + entry.key + " but could not remove " + entry.path + ": " +
                             std::strerror(errno));
        return;
    }
    PrivateFiles::SyncFolder(entry.path);
}

// Three cases: the folder cannot be made and the entry's file, if any, stays where it is; a stored
// entry is moved; an entry held in memory is written out for the first time.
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
        if (auto name = PrivateFiles::MoveToFreeName(entry.path, target, error)) {
            // The move changes two folders, so both are synced.
            PrivateFiles::SyncFolder(*name);
            PrivateFiles::SyncFolder(entry.path);
            keptAs = "kept it as " + *name;
        } else {
            keptAs = "could not move it aside (" + error + "), so it is sent again at the next start";
        }
    } else {
        // Bad text may be the very reason this entry has no file, and strict mode would throw
        // again. The kept copy then holds replacement characters.
        std::string text = EntryText(entry, /*replaceBadText*/ true);
        if (auto writeFailure = PrivateFiles::Replace(target, text))
            keptAs = "could not keep it (" + writeFailure->Text() + ")";
        else keptAs = "kept it as " + target;
    }
    engine::Log::Error("FeedbackOutbox: the feedback service refused request " + entry.key + " with HTTP " +
                       std::to_string(statusCode) + "; it is not sent again; " + keptAs);
}

// The file keeps its own name, as the key inside may be missing or wrong. If it cannot be moved,
// it stays in the outbox and is examined again at the next load.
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

// Https passes for any host, plain http for loopback alone. The check sees just this one address,
// which is why Deliver turns redirects off.
std::string FeedbackOutbox::AddressRefusal(const std::string& url) {
    auto parsed = engine::Url::Parse(url);
    if (!parsed) return "the feedback address " + url + " is not an http or https address";
    if (parsed->Scheme() == "http" && !parsed->IsLoopback())
        return "the feedback address " + url +
               " is plain http to another machine; the player's e-mail address goes there only over https";
    return {};
}

double FeedbackOutbox::RetryDelay(int failedAttempts) {
    double wait = firstRetrySeconds;
    // Doubles once per failure after the first: 1 gives 2 s, 2 gives 4 s, 8 gives 256 s, and 9
    // reaches 512 s, cut to 300. Stopping at the limit keeps the value from growing with a long
    // row of failures; 0 gives 2 s.
    for (int i = 1; i < failedAttempts && wait < longestWaitSeconds; ++i) wait *= 2;
    return std::min(wait, longestWaitSeconds);
}

FeedbackOutbox::Counters FeedbackOutbox::Count() const {
    Counters now = counters;
    // Taken from the list at the time of the call; the stored counter of that name is not kept up
    // to date.
    now.waiting = static_cast<int>(entries.size());
    return now;
}
