#include "game/core/config/ConfigExtension.h"

#include "game/core/config/ConfigManager.h"

std::string ConfigExtension::ToMsg(int id) {
    const TextData* text = ToConfigTextData(id);
    return text ? text->msg : std::string();
}

const TextData* ConfigExtension::ToConfigTextData(int id) {
    for (const TextData& text : ConfigManager::languageConfig().TextDatas)
        if (text.id == id) return &text;
    return nullptr;
}

const TaskConfig::Task* ConfigExtension::ToTask(int taskID) {
    for (const TaskConfig::Task& task : ConfigManager::gameConfig().taskConfig.list)
        if (task.id == taskID) return &task;
    return nullptr;
}
