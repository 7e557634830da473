#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/assets/AddressedLoad.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/assets/TextAssets.h"
#include "engine/core/MainThreadQueue.h"

namespace engine {

// The game's shipped files. Packaged assets are loaded synchronously by
// their path under the root without extension ("GameConfig",
// "CashOutCards/visa"); which extensions a path may have depends on the
// asset type asked for, each type registering its own loader. Addressed
// assets are looked up by a name in the root's "addresses.json" and arrive
// on a later frame through the main-thread queue.
//
// Main thread only. Loaded assets stay cached per (type, path) until
// SetRoot or ClearCache.
class AssetStore {
public:
    // `path` is the file's path under the root with its extension
    // ("CashOutCards/visa.svg"). Throw to report a broken file (the store
    // logs it); return null to treat the file as missing.
    template <class T>
    using Decoder = std::function<std::shared_ptr<T>(const std::string& bytes, const std::string& path)>;

    // Registers TextAsset, JsonAsset and TemplateAsset. An empty root holds
    // no assets.
    AssetStore(std::string rootDir, MainThreadQueue& queue);
    ~AssetStore();
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

    // Extensions are tried in the order given (".svg" before ".png"); the
    // leading dot is optional. Registering a type again replaces its loader
    // and drops what it had cached.
    template <class T>
    void RegisterLoader(std::vector<std::string> extensions, Decoder<T> decode) {
        static_assert(!std::is_const_v<T> && !std::is_reference_v<T>);
        AddLoader(
            typeid(T), std::move(extensions),
            [decode = std::move(decode)](const std::string& bytes, const std::string& path) -> std::shared_ptr<void> {
                return decode(bytes, path);
            });
    }
    template <class T>
    bool HasLoader() const {
        return loaders.contains(typeid(T));
    }

    // Null when the path is missing, unsafe (absolute, "..", backslashes) or
    // the file is broken (logged).
    template <class T>
    std::shared_ptr<T> Load(std::string_view path) {
        return std::static_pointer_cast<T>(LoadErased(typeid(T), path));
    }
    // Whether a file for the path exists; nothing is read.
    template <class T>
    bool Exists(std::string_view path) const {
        return !FindFile(typeid(T), path).empty();
    }

    // Never finishes inside this call: the load runs in the next drain of the
    // main-thread queue. An unknown address or a failing load ends Failed.
    template <class T>
    std::shared_ptr<AddressedLoad<T>> LoadAddressedAsync(std::string address) {
        auto load = std::make_shared<AddressedLoad<T>>(std::move(address));
        queue.Post([this, alive = std::weak_ptr<int>(aliveToken), load] {
            std::shared_ptr<T> asset;
            // The queue may outlive the store.
            if (!alive.expired()) {
                if (const std::string* path = AddressPath(load->Address())) asset = Load<T>(*path);
            }
            load->Finish(std::move(asset));
        });
        return load;
    }

    // The packaged path an address names; null for an unknown address.
    const std::string* AddressPath(std::string_view address) const;

    // Points the store at another folder: the cache is dropped and the
    // address catalogue read again.
    void SetRoot(std::string rootDir);
    const std::string& Root() const { return root; }
    void ClearCache();

    // Relative, no "..", no backslashes, not empty: it cannot leave the root.
    static bool IsSafePath(std::string_view path);

private:
    using ErasedDecoder = std::function<std::shared_ptr<void>(const std::string&, const std::string&)>;

    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using StringMap = std::unordered_map<std::string, std::shared_ptr<void>, StringHash, std::equal_to<>>;

    struct Loader {
        std::vector<std::string> extensions;
        ErasedDecoder decode;
        StringMap cache;
    };

    void AddLoader(std::type_index type, std::vector<std::string> extensions, ErasedDecoder decode);
    std::shared_ptr<void> LoadErased(std::type_index type, std::string_view path);
    // The file's path under the root with its extension; empty when none.
    std::string FindFile(std::type_index type, std::string_view path) const;
    void ReadCatalogue();

    std::string root;
    MainThreadQueue& queue;
    std::unordered_map<std::type_index, Loader> loaders;
    std::unordered_map<std::string, std::string, StringHash, std::equal_to<>> addresses;
    // Posted loads check it, so a store destroyed first is never touched.
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);
};

} // namespace engine
