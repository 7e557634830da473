#pragma once
#include <vector>

#include "game/core/record/IModule.h"

struct PlayerData;
struct TaskConfig;

// Five task slots counting watched rewarded videos, and the big award that
// every collected task advances.
class TaskModule : public IModule {
public:
    static constexpr int showNum = 5;
    static constexpr double bigAwardsNum = 999.99;

    // p[0]: PlayerData*, p[1]: const TaskConfig*.
    void Init(const std::vector<std::any>& p) override;

    // False, with an error line, for a task whose target is not positive.
    bool CanCompleteTask(int index) const;
    // Collects a slot: pays its award, draws a new task, advances the big award. Does not save.
    void Complete(int index);
    // False, with an error line, when needAwardsNum is not positive.
    bool CanCompleteBigAwardsTask() const;
    // Does not save.
    void CompleteBigAwards();
    void AddCompleteBigAwardsTaskProcess();
    void AddCompleteTaskProcess(int num);

    const TaskConfig* Configs() const { return configs; }

private:
    bool ValidSlot(int index) const;
    int DrawTaskId(int oldId) const;

    PlayerData* playerData = nullptr;
    const TaskConfig* configs = nullptr;
};
