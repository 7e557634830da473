#pragma once
#include <string>

#include "game/core/config/GameConfig.h"

// Look-ups by id in the configuration. Each call scans its list from the
// start, so a repeated id is shadowed by its first row. Pointers are null when
// the id is absent and otherwise stay valid for the run (ConfigManager keeps
// every record it handed out).
class ConfigExtension {
public:
    // The text with this id, or "" when there is none.
    static std::string ToMsg(int id);
    static const TextData* ToConfigTextData(int id);
    static const TaskConfig::Task* ToTask(int taskID);
};
