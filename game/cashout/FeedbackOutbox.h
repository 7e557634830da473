#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/async/Task.h"
#include "game/common/runtime/SingleModel.h"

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
class FeedbackOutbox : public SingleModel<FeedbackOutbox> {
public:
    // Takes over the outbox of the running engine's data folder and starts
    // sending what waits there. Called at start-up; calling it again (a new
    // engine) starts over from the files.
    void Init();
    void Init(const std::string& dataDir);

    // Hands one record over for sending. Never throws; the player sees
    // nothing of the outcome.
    void Send(const std::string& recordJson);

    // Why an attempt may not go to `url`; empty when it may.
    static std::string AddressRefusal(const std::string& url);
    // Seconds to wait after the given number of failed attempts in a row.
    static double RetryDelay(int failedAttempts);

    // "<data folder>/outbox"; empty before Init.
    const std::string& Folder() const { return folder; }

    // What this run has done, for tests and diagnostics.
    struct Counters {
        int waiting = 0;  // not yet answered 2xx nor set aside
        int attempts = 0; // posts finished, whatever the outcome
        int delivered = 0;
        int rejected = 0;
        int refusedAddress = 0; // attempts not made because of the address
    };
    Counters Count() const;

private:
    struct Entry;

    void Start(const std::string& dataDir);
    void Load();
    void Launch(std::shared_ptr<Entry> entry);
    engine::Task<void> Deliver(std::shared_ptr<Entry> entry, std::uint64_t generation);
    void Delivered(Entry& entry);
    void Reject(Entry& entry, long statusCode);
    void KeepUnreadable(const std::string& path, const std::string& why);
    std::string EntryPath(const std::string& key) const;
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
    Counters counters;
    // The refused address last logged, so a waiting outbox logs it once.
    std::string refusedLogged;
};
