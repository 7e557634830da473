/*
 * Keeps the task slots in the player record as two parallel lists, task ids and progress counts,
 * where one index means one slot. Init fills them when they are empty, AddCompleteTaskProcess
 * moves the known tasks forward, and Complete pays a slot and puts another task in it. Complete
 * also advances the big award's counter, which CompleteBigAwards empties. Init has to run first,
 * since the other methods use both pointers without a null test.
 */
#include "game/rewards/TaskModule.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "game/core/ConfigExtension.h"
#include "game/core/GameConfig.h"
#include "game/core/PlayerData.h"

void TaskModule::Init(const std::vector<std::any>& p) {
    playerData = std::any_cast<PlayerData*>(p.at(0));
    configs = std::any_cast<const TaskConfig*>(p.at(1));
    // A record that already has tasks keeps its slots, their progress and the big award's count.
    if (!playerData->taskIdList.empty()) return;

    playerData->awardsProcess = 0;
    playerData->taskIdList.clear();
    playerData->taskProcess.clear();
    const std::size_t slots = std::min<std::size_t>(showNum, configs->list.size());
    for (std::size_t i = 0; i < slots; ++i) {
        playerData->taskIdList.push_back(configs->list[i].id);
        playerData->taskProcess.push_back(0);
    }
}

bool TaskModule::ValidSlot(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < playerData->taskIdList.size() &&
           static_cast<std::size_t>(index) < playerData->taskProcess.size();
}

bool TaskModule::CanCompleteTask(int index) const {
    if (!ValidSlot(index)) return false;
    const TaskConfig::Task* task = ConfigExtension::ToTask(playerData->taskIdList[index]);
    // A slot whose id names no task can never be collected.
    return task && playerData->taskProcess[index] >= task->target;
}

// Only the slot is checked here, not its progress, so the caller has to ask CanCompleteTask first.
void TaskModule::Complete(int index) {
    if (!ValidSlot(index)) return;
    // The award is looked up before the id is replaced; afterwards the slot names the new task.
    const TaskConfig::Task* task = ConfigExtension::ToTask(playerData->taskIdList[index]);
    double award = task ? task->awardsNum : 0.0;
    // Ids 1 .. rows-1: the engine's integer range excludes its upper bound.
    playerData->taskIdList[index] = engine::Random::Range(1, static_cast<int>(configs->list.size()));
    playerData->taskProcess[index] = 0;
    AddCompleteBigAwardsTaskProcess();
    playerData->money += award;
}

bool TaskModule::CanCompleteBigAwardsTask() const { return playerData->awardsProcess >= configs->needAwardsNum; }

void TaskModule::CompleteBigAwards() {
    playerData->awardsProcess = 0;
    playerData->money += bigAwardsNum;
}

void TaskModule::AddCompleteBigAwardsTaskProcess() {
    playerData->awardsProcess = std::min(playerData->awardsProcess + 1, configs->needAwardsNum);
}

void TaskModule::AddCompleteTaskProcess(int num) {
    const std::size_t slots = std::min(playerData->taskIdList.size(), playerData->taskProcess.size());
    for (std::size_t i = 0; i < slots; ++i) {
        const TaskConfig::Task* task = ConfigExtension::ToTask(playerData->taskIdList[i]);
        // Unknown ids keep their progress rather than stopping the count for every slot.
        if (!task) continue;
        // Surplus is dropped at the target: with a target of 3, progress 2 and num 2, the slot
        // stores 3.
        playerData->taskProcess[i] = std::min(playerData->taskProcess[i] + num, task->target);
    }
}
