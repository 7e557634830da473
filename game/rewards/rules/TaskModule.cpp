/*
 * Holds the rules for collecting tasks and the big award, with all progress kept in the player
 * record. Progress enters through AddCompleteTaskProcess, the CanComplete methods tell whether a
 * collect is due, and the Complete methods pay without asking them, so callers test first. A
 * collected slot starts again at zero with a drawn task and moves the big award one step. Init
 * must come before everything else, because the pointers it sets are used unchecked.
 */
#include "game/rewards/rules/TaskModule.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/core/config/ConfigExtension.h"
#include "game/core/config/GameConfig.h"
#include "game/core/record/PlayerData.h"

void TaskModule::Init(const std::vector<std::any>& p) {
    // The casts need the exact pointer types, const included: a plain TaskConfig* in p[1] would
    // throw std::bad_any_cast.
    playerData = std::any_cast<PlayerData*>(p.at(0));
    configs = std::any_cast<const TaskConfig*>(p.at(1));
    // Slots already in the record mean a game in progress, so nothing is reset; the filling below
    // is for an empty record.
    if (!playerData->taskIdList.empty()) return;

    playerData->awardsProcess = 0;
    playerData->taskIdList.clear();
    playerData->taskProcess.clear();
    // A short catalogue gives fewer slots: with 3 tasks listed, 3 slots are made instead of 5.
    const std::size_t slots = std::min<std::size_t>(showNum, configs->list.size());
    for (std::size_t i = 0; i < slots; ++i) {
        playerData->taskIdList.push_back(configs->list[i].id);
        playerData->taskProcess.push_back(0);
    }
}

bool TaskModule::ValidSlot(int index) const {
    // Both lists are measured, since a loaded record could hold them at different lengths and
    // callers index both.
    return index >= 0 && static_cast<std::size_t>(index) < playerData->taskIdList.size() &&
           static_cast<std::size_t>(index) < playerData->taskProcess.size();
}

bool TaskModule::CanCompleteTask(int index) const {
    if (!ValidSlot(index)) return false;
    const TaskConfig::Task* task = ConfigExtension::ToTask(playerData->taskIdList[index]);
    // A slot whose id names no task can never be collected.
    if (!task) return false;
    // A target of zero would pay on every tap.
    if (task->target <= 0) {
        engine::Log::Error("TaskModule: task " + std::to_string(task->id) + " has a target of " +
                           std::to_string(task->target) + "; it cannot be collected until the configuration is fixed");
        return false;
    }
    return playerData->taskProcess[index] >= task->target;
}

void TaskModule::Complete(int index) {
    if (!ValidSlot(index)) return;
    const TaskConfig::Task* task = ConfigExtension::ToTask(playerData->taskIdList[index]);
    // Read before the draw below overwrites the id. A slot with an unknown id pays 0 but still
    // gets a new task.
    double award = task ? task->awardsNum : 0.0;
    playerData->taskIdList[index] = DrawTaskId(playerData->taskIdList[index]);
    playerData->taskProcess[index] = 0;
    AddCompleteBigAwardsTaskProcess();
    playerData->money += award;
}

int TaskModule::DrawTaskId(int oldId) const {
    // Any catalogue id from 1: with the usual ids 0 .. rows-1 this is the
    // range 1 .. rows-1, and an id that names nothing is never drawn.
    std::vector<int> ids;
    for (const auto& task : configs->list)
        if (task.id >= 1) ids.push_back(task.id);
    // With no candidate the slot keeps its task, and the draw below never indexes an empty list.
    // The old id is not left out of the draw, so the same task can come up again, or match another
    // slot's.
    if (ids.empty()) return oldId;
    return ids[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(ids.size())))];
}

bool TaskModule::CanCompleteBigAwardsTask() const {
    if (configs->needAwardsNum <= 0) {
        engine::Log::Error("TaskModule: needAwardsNum is " + std::to_string(configs->needAwardsNum) +
                           "; the big award cannot be collected until the configuration is fixed");
        return false;
    }
    return playerData->awardsProcess >= configs->needAwardsNum;
}

void TaskModule::CompleteBigAwards() {
    playerData->awardsProcess = 0;
    playerData->money += bigAwardsNum;
}

void TaskModule::AddCompleteBigAwardsTaskProcess() {
    // Collects beyond the goal are not saved up: with 10 needed, a count of 10 stays at 10 until
    // CompleteBigAwards sets it to 0.
    playerData->awardsProcess = std::min(playerData->awardsProcess + 1, configs->needAwardsNum);
}

void TaskModule::AddCompleteTaskProcess(int num) {
    const std::size_t slots = std::min(playerData->taskIdList.size(), playerData->taskProcess.size());
    for (std::size_t i = 0; i < slots; ++i) {
        const TaskConfig::Task* task = ConfigExtension::ToTask(playerData->taskIdList[i]);
        // Unknown ids keep their progress rather than stopping the count for every slot.
        if (!task) continue;
        // Stops at the target, so extra progress does not carry over to the slot's next task.
        playerData->taskProcess[i] = std::min(playerData->taskProcess[i] + num, task->target);
    }
}
