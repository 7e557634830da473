#include "game/ads/QuillonSDK.h"

#include <mutex>
#include <thread>

namespace QuillonNS {
namespace {

std::once_flag created;
// The game's thread: the one that made the instance.
std::thread::id mainThread;

} // namespace

QuillonSDK* QuillonSDK::GetInstance() {
    std::call_once(created, [] {
        mainThread = std::this_thread::get_id();
        StaticSetUp();
        // Never freed: error reports may come from other threads until the
        // process ends.
        Instance.store(new QuillonSDK(), std::memory_order_release);
    });
    if (std::this_thread::get_id() == mainThread) RefreshCallbackManager();
    return Instance.load(std::memory_order_acquire);
}

bool QuillonSDK::IsCreated() { return Instance.load(std::memory_order_acquire) != nullptr; }

QuillonSDK* QuillonSDK::Existing() { return Instance.load(std::memory_order_acquire); }

} // namespace QuillonNS
