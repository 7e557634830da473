#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

namespace engine {

// What one run keeps besides its scene: objects made on first use (the
// game's managers, its caches) that end with the run, so the next run starts
// afresh. Each engine has its own and makes it current for its life; with no
// engine, a process-wide one serves, which a scope can stand in for.
class RunContext {
public:
    RunContext() = default;
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;
    ~RunContext() { Clear(); }

    // The innermost current context: a running engine's, a scope's, or the
    // process-wide one. Any thread.
    static RunContext& Current();

    // This context's T, made on first use. Safe from any thread: creation is
    // locked, so two racing first reads make one object; a throwing
    // constructor leaves it unmade for the next attempt. T's constructor may
    // ask for other objects of the same context.
    template <class T>
    T& Get() {
        std::lock_guard guard(lock);
        const std::type_index key(typeid(T));
        for (const Entry& entry : entries)
            if (entry.key == key) return *static_cast<T*>(entry.object.get());
        auto made = std::make_unique<T>();
        T* object = made.get();
        entries.push_back({key, Owned(made.release(), [](void* p) { delete static_cast<T*>(p); })});
        return *object;
    }

    // Destroys every object, the newest first (it may use those made before
    // it); whatever their destructors make goes too.
    void Clear();

    // Makes `context` the current one until the scope ends, then the one
    // before it again.
    class Scope {
    public:
        explicit Scope(RunContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RunContext* previous;
    };

private:
    using Owned = std::unique_ptr<void, void (*)(void*)>;
    struct Entry {
        std::type_index key;
        Owned object;
    };

    // Recursive: a constructor asking for another object runs under it.
    std::recursive_mutex lock;
    std::vector<Entry> entries;
};

} // namespace engine
