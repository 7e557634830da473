#pragma once
#include <memory>
#include <string>
#include <utility>

#include "engine/async/Awaiters.h"

namespace engine {

class AssetStore;

enum class LoadStatus { None, Succeeded, Failed };

// An addressed asset on its way. The store finishes it on a later frame;
// a routine can `co_await` it (or the shared_ptr the store hands out) and
// gets the asset, null when the load failed.
template <class T>
class AddressedLoad {
public:
    explicit AddressedLoad(std::string assetAddress) : address(std::move(assetAddress)) {}

    const std::string& Address() const { return address; }
    LoadStatus Status() const { return status; }
    bool IsDone() const { return status != LoadStatus::None; }
    // Null until the load succeeded.
    const std::shared_ptr<T>& Result() const { return result; }

    // Shares its state with this load, so it stays awaitable on its own.
    Completion<std::shared_ptr<T>> Done() const { return completion; }
    auto operator co_await() const noexcept { return completion.operator co_await(); }

private:
    friend class AssetStore;

    void Finish(std::shared_ptr<T> asset) {
        if (IsDone()) return;
        status = asset ? LoadStatus::Succeeded : LoadStatus::Failed;
        result = std::move(asset);
        completion.SetResult(result);
    }

    std::string address;
    LoadStatus status = LoadStatus::None;
    std::shared_ptr<T> result;
    Completion<std::shared_ptr<T>> completion;
};

// Lets a routine write `co_await assets.LoadAddressedAsync<T>("name")`.
template <class T>
auto operator co_await(const std::shared_ptr<AddressedLoad<T>>& load) noexcept {
    return load->operator co_await();
}

} // namespace engine
