#pragma once
#include <memory>

#include "game/common/runtime/SingleModel.h"
#include "game/core/config/GameConfig.h"

// Hands out the two configuration assets, "GameConfig" and "LanguageConfig".
// The engine's asset store owns them; the fields below keep the records the
// store last gave out, and the properties load again once the store has let
// go of them (a new engine, a new asset root, a cleared cache), so a reader
// always sees the current store's data.
//
// Every record handed out stays valid for the whole run: a reload keeps the
// record it replaces, because modules hold references into the configuration
// for as long as they live. Reloads only happen when the store changes, which
// outside tests is never.
//
// A missing or broken asset logs an error naming it and reads as an empty
// record. Main thread only.
class ConfigManager : public SingleModel<ConfigManager> {
public:
    static constexpr const char* gameConfigPath = "GameConfig";
    static constexpr const char* languageConfigPath = "LanguageConfig";

    // Loads both assets from the current engine's store. Called once at
    // start-up; also re-arms the one-time report of a missing asset.
    void Init();

    // The current configuration; loads it first when it is not loaded.
    static const GameConfig& gameConfig();
    static const LanguageConfig& languageConfig();

    // Last loaded records. Read them through the properties above, which
    // refresh them; null until the first load.
    static inline std::shared_ptr<const GameConfig> dataConfig;
    static inline std::shared_ptr<const LanguageConfig> langDataConfig;
};
