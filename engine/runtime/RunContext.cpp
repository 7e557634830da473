#include "engine/runtime/RunContext.h"

namespace engine {
namespace {

std::atomic<RunContext*> current{nullptr};

// Never destroyed: code that runs with no engine (utilities, threads that
// outlive main) may reach it until the very end of the process.
RunContext& ProcessContext() {
    static RunContext* const context = new RunContext();
    return *context;
}

} // namespace

RunContext& RunContext::Current() {
    RunContext* context = current.load(std::memory_order_acquire);
    return context ? *context : ProcessContext();
}

void RunContext::Clear() {
    for (;;) {
        Owned last(nullptr, nullptr);
        {
            std::lock_guard guard(lock);
            if (entries.empty()) return;
            last = std::move(entries.back().object);
            entries.pop_back();
        }
        // Outside the lock: a destructor may wait for a thread that is itself
        // asking this context for something.
        last.reset();
    }
}

RunContext::Scope::Scope(RunContext& context) : previous(current.exchange(&context, std::memory_order_acq_rel)) {}

RunContext::Scope::~Scope() { current.store(previous, std::memory_order_release); }

} // namespace engine
