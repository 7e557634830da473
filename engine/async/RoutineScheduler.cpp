#include "engine/async/RoutineScheduler.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/TypeName.h"

namespace engine {

namespace detail {

struct RoutineEntry {
    RoutineScheduler* scheduler = nullptr;
    Task<void> task;
    bool owned = false;
    std::weak_ptr<LifeToken> owner;
    std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();

    bool hasWait = false;
    WaitRequest wait;
    double waitUntil = 0;
    std::uint64_t waitFrame = 0;
    std::coroutine_handle<> resumeAt;

    bool resuming = false; // its coroutine is on the stack right now
    bool stopped = false;  // finished or stopped; never resumed again

    // An owner marked for destruction counts as gone: its routines must not
    // run in the frames before it is really freed.
    bool OwnerDead() const {
        if (!owned) return false;
        auto token = owner.lock();
        return !token || !token->alive || token->destroying;
    }
    bool WaitBoundDead() const {
        if (!hasWait || !wait.bound) return false;
        auto token = wait.boundTo.lock();
        return !token || !token->alive || token->destroying;
    }
    bool Doomed() const { return OwnerDead() || WaitBoundDead(); }
};

namespace {

// The routine whose chain is executing on this thread; awaiters register
// their wait on it.
thread_local RoutineEntry* currentEntry = nullptr;

// 30 steps of 1/60 must add up to half a second.
constexpr double kTimeEpsilon = 1e-6;

// "routine \"name\" " or "routine ", to begin a log line with.
std::string Described(const RoutineEntry& e) {
    return e.state->name.empty() ? std::string("routine ") : "routine \"" + e.state->name + "\" ";
}

} // namespace

void RegisterWait(std::coroutine_handle<> resumeAt, const WaitRequest& request) {
    RoutineEntry* entry = currentEntry;
    if (!entry) throw std::logic_error("routine wait awaited outside a routine run by a RoutineScheduler");
    if (entry->hasWait) throw std::logic_error("routine already has a pending wait");

    const RoutineScheduler& s = *entry->scheduler;
    entry->wait = request;
    entry->waitFrame = s.FrameCount();
    double seconds = request.seconds > 0 ? request.seconds : 0; // also maps NaN to 0
    if (request.kind == WaitKind::GameTime) entry->waitUntil = s.GameTime() + seconds;
    if (request.kind == WaitKind::RealTime) entry->waitUntil = s.RealTime() + seconds;
    entry->resumeAt = resumeAt;
    entry->hasWait = true;
}

} // namespace detail

using detail::RoutineEntry;

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
    shuttingDown = true;
    // A frame's destructor may still touch the scheduler, so keep the list
    // valid until every frame is gone.
    for (std::size_t i = 0; i < entries.size(); ++i) Drop(*entries[i]);
    entries.clear();
}

RoutineScheduler* RoutineScheduler::Running() {
    return detail::currentEntry ? detail::currentEntry->scheduler : nullptr;
}

RoutineHandle RoutineScheduler::Start(Task<void> task, LifeTokenPtr owner, std::string name) {
    if (shuttingDown || !task.IsValid() || task.IsDone()) return {};
    if (owner && (!owner->alive || owner->destroying)) return {};

    auto entry = std::make_unique<RoutineEntry>();
    entry->scheduler = this;
    entry->task = std::move(task);
    entry->owned = owner != nullptr;
    entry->owner = owner;
    entry->state->name = std::move(name);
    RoutineHandle handle(entry->state);

    RoutineEntry& e = *entry;
    entries.push_back(std::move(entry));
    Resume(e, e.task.RawHandle());
    Compact();
    return handle;
}

void RoutineScheduler::SetTimes(double game, double real, std::uint64_t frame) {
    gameTime = game;
    realTime = real;
    frameCount = frame;
}

void RoutineScheduler::Step(double game, double real, std::uint64_t frame) {
    if (stepping) throw std::logic_error("RoutineScheduler::Step called from inside a step");
    struct StepGuard {
        RoutineScheduler& s;
        ~StepGuard() {
            s.stepping = false;
            s.Compact();
        }
    } guard{*this};
    stepping = true;
    SetTimes(game, real, frame);

    // Owners may have died during the frame's updates.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        RoutineEntry& e = *entries[i];
        if (!e.stopped && e.Doomed()) Drop(e);
    }

    // Routines started during the pass go after `count` and wait for the next step.
    const std::size_t count = entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineEntry& e = *entries[i];
        if (e.stopped || !e.hasWait) continue;
        if (e.Doomed()) {
            Drop(e);
            continue;
        }
        bool over = WaitIsOver(e);
        if (e.stopped || e.Doomed()) {
            Drop(e); // a predicate stopped it or killed its owner
            continue;
        }
        if (!over) continue;
        std::coroutine_handle<> at = e.resumeAt;
        e.hasWait = false;
        e.resumeAt = {};
        Resume(e, at);
    }
}

bool RoutineScheduler::WaitIsOver(RoutineEntry& e) {
    if (frameCount <= e.waitFrame) return false;
    switch (e.wait.kind) {
    case detail::WaitKind::NextFrame: return true;
    case detail::WaitKind::GameTime: return gameTime >= e.waitUntil - detail::kTimeEpsilon;
    case detail::WaitKind::RealTime: return realTime >= e.waitUntil - detail::kTimeEpsilon;
    case detail::WaitKind::Flag: return *e.wait.flag;
    case detail::WaitKind::Predicate: {
        // The predicate lives in the frame; keep the frame alive while it runs
        // even if it stops this routine.
        e.resuming = true;
        ++busyDepth;
        bool over = true;
        try {
            over = (*e.wait.predicate)();
        } catch (...) {
            // Resume so the awaiting routine sees the failure where it waits.
            *e.wait.predicateError = std::current_exception();
        }
        --busyDepth;
        e.resuming = false;
        return over;
    }
    }
    return false;
}

void RoutineScheduler::Resume(RoutineEntry& e, std::coroutine_handle<> at) {
    RoutineEntry* previous = detail::currentEntry;
    detail::currentEntry = &e;
    e.resuming = true;
    ++busyDepth;
    try {
        detail::TaskDriver::Run(at);
    } catch (...) {
        // Task promises keep their exceptions; only a foreign coroutine in
        // the chain can throw out here, and then the chain is unusable.
        Log::Exception(detail::Described(e) + "chain threw out of a resumption; stopping it");
        e.stopped = true;
        e.state->running = false;
    }
    --busyDepth;
    e.resuming = false;
    detail::currentEntry = previous;
    AfterResume(e);
}

void RoutineScheduler::AfterResume(RoutineEntry& e) {
    if (e.stopped) {
        Drop(e); // stopped while it ran
        return;
    }
    if (e.task.IsDone()) {
        try {
            e.task.Result();
        } catch (const std::exception& ex) {
            if (e.state->name.empty()) Log::Exception(ex);
            else
                Log::Exception(detail::Described(e) + "ended with " + DemangleTypeName(typeid(ex).name()) + ": " +
                               ex.what());
        } catch (...) {
            Log::Exception(detail::Described(e) + "ended with an exception of unknown type");
        }
        Drop(e);
        return;
    }
    if (e.Doomed()) {
        Drop(e);
        return;
    }
    if (!e.hasWait) {
        // Nothing would ever resume it; better to say so than to leak a frame.
        Log::Error(detail::Described(e) + "suspended on an awaitable the scheduler cannot resume; stopping it");
        Drop(e);
    }
}

void RoutineScheduler::StopEntry(RoutineEntry& e) {
    if (e.stopped) return;
    if (e.resuming) {
        e.stopped = true;
        e.state->running = false;
        e.hasWait = false;
        return;
    }
    Drop(e);
}

void RoutineScheduler::Drop(RoutineEntry& e) {
    e.stopped = true;
    e.state->running = false;
    e.hasWait = false;
    e.resumeAt = {};
    e.wait = {};
    // Move out first: locals' destructors may call back into the scheduler,
    // and the list must not be compacted under the caller's loop meanwhile.
    Task<void> dying = std::move(e.task);
    ++busyDepth;
    dying = Task<void>();
    --busyDepth;
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    auto state = handle.state.lock();
    if (!state || !state->running) return;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->state == state) {
            StopEntry(*entries[i]);
            break;
        }
    }
    Compact();
}

void RoutineScheduler::StopOwnedBy(const LifeTokenPtr& owner) {
    if (!owner) return;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        RoutineEntry& e = *entries[i];
        if (e.owned && !e.owner.owner_before(owner) && !owner.owner_before(e.owner)) StopEntry(e);
    }
    Compact();
}

void RoutineScheduler::StopAll() {
    for (std::size_t i = 0; i < entries.size(); ++i) StopEntry(*entries[i]);
    Compact();
}

std::vector<std::string> RoutineScheduler::RunningNames() const {
    std::vector<std::string> names;
    for (const auto& e : entries)
        if (!e->stopped) names.push_back(e->state->name.empty() ? "(unnamed)" : e->state->name);
    return names;
}

std::size_t RoutineScheduler::Count() const {
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e->stopped; }));
}

void RoutineScheduler::Compact() {
    // While a step or a resumption is under way, indices must stay put.
    if (stepping || busyDepth > 0 || shuttingDown) return;
    std::erase_if(entries, [](const auto& e) { return e->stopped && !e->resuming; });
}

} // namespace engine
