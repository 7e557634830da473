#include "game/core/config/ConfigManager.h"

#include <exception>
#include <string>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/json/RecordJson.h"
#include "engine/runtime/Engine.h"
#include "game/common/runtime/ResourceManager.h"

namespace {

// What the store caches for a configuration asset. ConfigManager watches this
// entry rather than the record: readers keep the record alive, but only the
// store holds the entry, so its expiry tells that the store let go.
template <class T>
struct StoredConfig {
    std::shared_ptr<const T> record;
};

template <class T>
struct Slot {
    std::weak_ptr<StoredConfig<T>> source;
    // Replaced records, kept so references taken from them stay valid.
    std::vector<std::shared_ptr<const T>> retired;
    bool missingReported = false;
};

template <class T>
Slot<T>& SlotOf() {
    static Slot<T> slot;
    return slot;
}

// One shared empty record, so a missing asset read again and again costs nothing.
template <class T>
const std::shared_ptr<const T>& Empty() {
    static const std::shared_ptr<const T> empty = std::make_shared<const T>();
    return empty;
}

template <class T>
void Replace(std::shared_ptr<const T>& field, const std::shared_ptr<const T>& next) {
    if (field == next) return;
    if (field && field != Empty<T>()) SlotOf<T>().retired.push_back(field);
    field = next;
}

template <class T>
void EnsureLoader(engine::AssetStore& store) {
    if (store.HasLoader<StoredConfig<T>>()) return;
    store.RegisterLoader<StoredConfig<T>>({".json"}, [](const std::string& bytes, const std::string& file) {
        auto record = std::make_shared<T>();
        try {
            engine::FromJson(bytes, *record);
        } catch (const std::exception& e) {
            // Cached as empty, so a broken file is reported once per load,
            // not on every read.
            engine::Log::Error("Configuration \"" + file + "\" is broken, reading it as empty: " + e.what());
            record = std::make_shared<T>();
        }
        auto entry = std::make_shared<StoredConfig<T>>();
        entry->record = std::move(record);
        return entry;
    });
}

template <class T>
void Load(const char* path, std::shared_ptr<const T>& field) {
    Slot<T>& slot = SlotOf<T>();
    std::shared_ptr<StoredConfig<T>> entry;
    if (engine::Engine* engine = engine::Engine::Current()) {
        EnsureLoader<T>(engine->Assets());
        entry = KestinCommon::ResourceManager::PackagedLoad<StoredConfig<T>>(path);
    }
    if (!entry) {
        // Tried again on every read until it appears; reported once.
        if (!slot.missingReported) {
            slot.missingReported = true;
            engine::Log::Error(std::string("Configuration asset \"") + path + "\" is missing, reading it as empty");
        }
        slot.source.reset();
        Replace(field, Empty<T>());
        return;
    }
    slot.source = entry;
    slot.missingReported = false;
    Replace(field, entry->record);
}

template <class T>
const T& Current(const char* path, std::shared_ptr<const T>& field) {
    if (!field || SlotOf<T>().source.expired()) Load(path, field);
    return *field;
}

} // namespace

void ConfigManager::Init() {
    SlotOf<GameConfig>().missingReported = false;
    SlotOf<LanguageConfig>().missingReported = false;
    Load(gameConfigPath, dataConfig);
    Load(languageConfigPath, langDataConfig);
}

const GameConfig& ConfigManager::gameConfig() { return Current(gameConfigPath, dataConfig); }

const LanguageConfig& ConfigManager::languageConfig() { return Current(languageConfigPath, langDataConfig); }
