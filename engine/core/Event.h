#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace event_detail {

// One handler's place in an event, shared by the event and its connection,
// so either may go first.
struct Slot {
    virtual ~Slot() = default;
    bool live = true;
    virtual void Release() = 0;
};

} // namespace event_detail

// A handler's subscription to an Event: while it lives, the handler is
// called; destroying it (or Disconnect) unsubscribes, also from inside the
// handler itself. Outliving the event is safe. Move-only; an empty one is
// connected to nothing.
class [[nodiscard]] Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<event_detail::Slot> connected) : slot(std::move(connected)) {}
    Connection(Connection&& other) noexcept : slot(std::exchange(other.slot, {})) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            slot = std::exchange(other.slot, {});
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    void Disconnect() {
        if (auto s = slot.lock()) {
            s->live = false;
            s->Release();
        }
        slot.reset();
    }
    // The handler stays subscribed for as long as the event lives; this
    // connection no longer ends it.
    void Detach() { slot.reset(); }

    bool Connected() const {
        auto s = slot.lock();
        return s && s->live;
    }

private:
    std::weak_ptr<event_detail::Slot> slot;
};

// Multicast callback list. Invocation runs over a snapshot, so handlers may
// connect or disconnect (themselves or others) while it runs; a handler
// disconnected during an invocation is not called afterwards in that
// invocation. Main thread only, like everything it notifies.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    // The handlers move along; their connections still end them.
    Event(Event&& other) noexcept : slots(std::move(other.slots)) { other.slots.clear(); }
    Event& operator=(Event&& other) noexcept {
        if (this != &other) {
            Clear();
            slots = std::move(other.slots);
            other.slots.clear();
        }
        return *this;
    }
    ~Event() { Clear(); }

    // The handler stays subscribed for as long as the returned connection lives.
    Connection Connect(Handler handler) {
        Prune();
        auto slot = std::make_shared<HandlerSlot>(std::make_shared<Handler>(std::move(handler)));
        slots.push_back(slot);
        return Connection(slot);
    }

    // Calls `handler` at the next invocation only; a handler never called
    // goes with the event.
    void ConnectOnce(Handler handler) {
        Prune();
        auto slot = std::make_shared<HandlerSlot>(std::make_shared<Handler>(std::move(handler)));
        slot->once = true;
        slots.push_back(std::move(slot));
    }

    void Clear() {
        for (auto& s : slots) {
            s->live = false;
            s->Release();
        }
        slots.clear();
    }

    bool Empty() const { return Count() == 0; }
    std::size_t Count() const {
        return static_cast<std::size_t>(
            std::count_if(slots.begin(), slots.end(), [](const auto& s) { return s->live; }));
    }

    void Invoke(Args... args) const {
        Prune();
        auto snapshot = slots;
        for (auto& s : snapshot) {
            if (!s->live) continue;
            // Held here, so a handler that disconnects itself finishes its call.
            std::shared_ptr<Handler> handler = s->handler;
            if (s->once) {
                s->live = false;
                s->Release();
            }
            if (handler) (*handler)(args...);
        }
    }

    void operator()(Args... args) const { Invoke(args...); }

private:
    struct HandlerSlot final : event_detail::Slot {
        explicit HandlerSlot(std::shared_ptr<Handler> callback) : handler(std::move(callback)) {}
        // Frees what the handler captured as soon as it is disconnected.
        void Release() override { handler.reset(); }
        std::shared_ptr<Handler> handler;
        bool once = false;
    };

    void Prune() const {
        std::erase_if(slots, [](const auto& s) { return !s->live; });
    }

    // Disconnected slots are dropped lazily, at the next connect or call.
    mutable std::vector<std::shared_ptr<HandlerSlot>> slots;
};

} // namespace engine
