/*
 * Keeps a tap count, shows it as a bar fill and switches two rows of stage markers. Init sets the
 * total and the taps per stage, Add counts and reports finished stages, and both draw through
 * UpdateUI. Awake gathers the markers and empties the bar, so it has to run before Init for the
 * first drawing to hold.
 */
#include "game/tree/ClickProcessUI.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/assets/FieldBinder.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"

namespace {

std::vector<engine::Handle<engine::SceneObject>> ChildrenOf(engine::SceneObject* parent) {
    std::vector<engine::Handle<engine::SceneObject>> out;
    // A bar without this marker row gets an empty list, and UpdateUI then has nothing to switch.
    if (!parent) return out;
    for (const auto& child : parent->Children()) out.emplace_back(child.get());
    return out;
}

} // namespace

void ClickProcessUI::Fields(engine::FieldBinder& b) {
    b("adpointListGo", adpointListGo);
    b("compeletpointListGo", compeletpointListGo);
    b("img_process", img_process);
    b("currCount", currCount);
}

void ClickProcessUI::Awake() {
    if (auto* image = img_process.Get()) image->SetFillAmount(0);
    adpointList = ChildrenOf(adpointListGo.Get());
    compeletpointList = ChildrenOf(compeletpointListGo.Get());
}

void ClickProcessUI::Init(int curr, int sum, int stage, std::function<void(int)> callback, bool clear) {
    // With sum at least stage, the integer division below gives 1 or more, so the later divisions
    // by needCountToNextStage cannot divide by zero.
    if (sum <= 0 || stage <= 0 || sum < stage)
        throw std::invalid_argument("ClickProcessUI.Init needs a positive total of at least one count per stage");
    autoClear = clear;
    // A stored count past the total wraps into the current round: 34 of 30 resumes at 4.
    if (autoClear) curr %= sum;
    needCountToNextStage = sum / stage;
    currCount = curr;
    sumCount = sum;
    processStage = stage;
    passedStage = curr / needCountToNextStage;
    action = std::move(callback);
    UpdateUI();
}

int ClickProcessUI::Add() {
    if (needCountToNextStage <= 0) throw std::logic_error("ClickProcessUI.Add before Init");
    ++currCount;
    passedStage = currCount / needCountToNextStage;
    // With 30 taps in 3 stages, tap 10 calls action(1) and tap 30 calls action(3). The callback
    // runs before the reset below, so it still sees the full currCount.
    if (currCount >= 1 && currCount % needCountToNextStage == 0 && action) action(passedStage);
    // Drawn before the reset, so the last stage shows a full bar.
    UpdateUI();
    if (currCount >= sumCount && autoClear) currCount = 0;
    // Without autoClear the count stays at the total: after tap 30 of 30 it returns 30, where
    // autoClear returns 0.
    currCount = std::min(currCount, sumCount);
    return currCount;
}

void ClickProcessUI::ClearProcess() {
    currCount = 0;
    UpdateUI();
}

void ClickProcessUI::SetAction(std::function<void(int)> callback) { action = std::move(callback); }

int ClickProcessUI::PassedStage() const { return passedStage; }

void ClickProcessUI::UpdateUI() {
    if (auto* image = img_process.Get())
        image->SetFillAmount(sumCount > 0 ? static_cast<float>(currCount) / static_cast<float>(sumCount) : 0.0f);
    for (std::size_t i = 0; i < adpointList.size(); ++i) {
        auto* marker = adpointList[i].Get();
        // The two rows are complementary: with one stage passed, marker 0 is hidden here and shown
        // in the other row. SetActive is called only on a change.
        bool show = static_cast<int>(i) >= passedStage;
        if (marker && marker->ActiveSelf() != show) marker->SetActive(show);
    }
    for (std::size_t j = 0; j < compeletpointList.size(); ++j) {
        auto* marker = compeletpointList[j].Get();
        bool show = static_cast<int>(j) < passedStage;
        if (marker && marker->ActiveSelf() != show) marker->SetActive(show);
    }
}
