#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

using SubscriptionId = std::uint64_t;

// Multicast callback list. Invocation runs over a snapshot, so handlers may
// subscribe or unsubscribe (themselves or others) while it runs; a handler
// removed during an invocation is not called afterwards in that invocation.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    SubscriptionId Subscribe(Handler handler) {
        auto entry = std::make_shared<Entry>(Entry{nextId++, std::move(handler), true});
        entries.push_back(entry);
        return entry->id;
    }

    void Unsubscribe(SubscriptionId id) {
        for (auto& e : entries) {
            if (e->id == id) e->live = false;
        }
        std::erase_if(entries, [id](const auto& e) { return e->id == id; });
    }

    SubscriptionId operator+=(Handler handler) { return Subscribe(std::move(handler)); }

    void Clear() {
        for (auto& e : entries) e->live = false;
        entries.clear();
    }

    bool Empty() const { return entries.empty(); }
    std::size_t Count() const { return entries.size(); }

    void Invoke(Args... args) const {
        auto snapshot = entries;
        for (auto& e : snapshot) {
            if (e->live) e->fn(args...);
        }
    }

    void operator()(Args... args) const { Invoke(args...); }

private:
    struct Entry {
        SubscriptionId id;
        Handler fn;
        bool live;
    };
    std::vector<std::shared_ptr<Entry>> entries;
    SubscriptionId nextId = 1;
};

} // namespace engine
