#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/Task.h"
#include "game/common/runtime/SingleModel.h"
#include "game/core/record/CardsType.h"

struct PlayerData;

// Where a confirmed redemption's feedback record goes: to the feedback
// service at "<feedbackBaseUrl>/api/feedback", never lost on the way.
//
// Each request is written to "outbox/<key>.json" in the data folder before
// it is posted, and removed only once the service answers 2xx. The key is
// sent as the request's Idempotency-Key, the same on every retry, so the
// service stores it once however often it arrives. Failed posts are tried
// again while the game runs (after 2 s, then twice as long each time, at
// most 5 minutes apart) and at the next start. An answer that says the
// request itself is wrong (a 4xx other than 408 and 429) ends its retries:
// it is moved to "outbox/rejected/" and logged. An entry that cannot be read
// is moved to "outbox/unreadable/".
//
// The entry keeps the key and the record, not the address: each attempt
// goes to the address in force then. The record carries the player's e-mail
// address, so plain http is used only for a loopback address.
//
// A cash-out's request must go out exactly when the player's saved record
// shows the exchange it pays for, whenever the game is stopped. So it is
// written first as "outbox/<key>.pending", which is never posted; then the
// record is saved; then Release renames it to "<key>.json" and posts it. At
// start, before anything changes the cards, a pending entry whose exchange
// the loaded record shows is released, and any other is removed. Its key is
// derived from the exchange, so the same exchange is always the same request.
class FeedbackOutbox : public SingleModel<FeedbackOutbox> {
public:
    // What identifies one exchange in the player's record: the card (kind
    // and amount), the confirmation's tick, which the save keeps in the card,
    // and the address.
    struct Exchange {
        CardsType type{};
        double amount = 0;
        std::int64_t tick = 0;
        std::string email;
    };

    // Takes over the outbox of the running engine's data folder and starts
    // sending what waits there. Called at start-up once the player's record
    // is loaded, which settles the pending entries; calling it again (a new
    // engine) starts over from the files.
    void Init();
    // The same for `dataDir`, against `record` (nothing: pending entries are
    // left for a start that has the record).
    void Init(const std::string& dataDir, const PlayerData* record = nullptr);

    // Hands one record over for sending. Never throws; the player sees
    // nothing of the outcome.
    void Send(const std::string& recordJson);

    // Writes the request of `exchange` down as pending, durably, before the
    // record that starts the exchange is saved. Its key; nothing when it
    // could not be written, and then the exchange must not start.
    std::optional<std::string> Prepare(const Exchange& exchange, const std::string& recordJson);
    // Called once the record with the exchange has been saved. Posts the
    // pending request when the saved file shows its exchange; otherwise it
    // stays pending and the next start decides from the record it finds.
    void Release(const std::string& key);

    // Whether `record` shows that `exchange` took place. A card leaves
    // `none` only once; past Processing its tick is no longer the
    // confirmation's, so the tick is compared only while it still is.
    static bool Shows(const PlayerData& record, const Exchange& exchange);
    // The request key of an exchange: 32 hex digits derived from it.
    static std::string KeyOf(const Exchange& exchange);

    // Called at each step of a request's way to disk and out, with the
    // step's name and the file concerned ("pending-temp", "pending",
    // "release", "released", "posting", "delivered"); tests stop the game
    // there.
    std::function<void(std::string_view step, const std::string& path)> onStep;

    // Why an attempt may not go to `url`; empty when it may.
    static std::string AddressRefusal(const std::string& url);
    // Seconds to wait after the given number of failed attempts in a row.
    static double RetryDelay(int failedAttempts);

    // "<data folder>/outbox"; empty before Init.
    const std::string& Folder() const { return folder; }

    // What this run has done, for tests and diagnostics.
    struct Counters {
        int waiting = 0;  // not yet answered 2xx nor set aside
        int pending = 0;  // written down, waiting for the record's save
        int dropped = 0;  // pending at start for an exchange the record does not show
        int attempts = 0; // posts finished, whatever the outcome
        int delivered = 0;
        int rejected = 0;
        int refusedAddress = 0; // attempts not made because of the address
    };
    Counters Count() const;

private:
    struct Entry;

    void Start(const std::string& dataDir);
    // Init for a new engine met on the way, without the record.
    void StartOver();
    void Load(const PlayerData* record);
    // A pending entry found at start: released, removed or left.
    void Settle(const std::string& path, const PlayerData* record, std::vector<std::shared_ptr<Entry>>& loaded);
    // Renames a pending entry to its ready name; false when it stays where it is.
    bool Promote(Entry& entry);
    // Whether the record file on disk shows the exchange.
    bool SavedRecordShows(const Exchange& exchange) const;
    void Step(std::string_view step, const std::string& path);
    void Launch(std::shared_ptr<Entry> entry);
    engine::Task<void> Deliver(std::shared_ptr<Entry> entry, std::uint64_t generation);
    void Delivered(Entry& entry);
    void Reject(Entry& entry, long statusCode);
    void KeepUnreadable(const std::string& path, const std::string& why);
    std::string EntryPath(const std::string& key) const;
    std::string PendingPath(const std::string& key) const;
    // What an entry file holds: the key, when the request was made (Unix
    // milliseconds), the record. Throws on text that is not UTF-8 unless
    // told to replace it.
    static std::string EntryText(const Entry& entry, bool replaceBadText);

    std::string folder;
    // Which engine the outbox works for; Send on another engine starts over.
    std::uint64_t engineId = 0;
    // Bumped by every Init, so routines of an earlier one stop.
    std::uint64_t generation = 0;
    std::vector<std::shared_ptr<Entry>> entries;
    // Written down, not yet released.
    std::vector<std::shared_ptr<Entry>> pending;
    Counters counters;
    // The refused address last logged, so a waiting outbox logs it once.
    std::string refusedLogged;
};
