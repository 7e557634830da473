/*
 * Moves a highlight around a ring of cells and reports the cell where it stops. Begin starts a
 * routine that waits briefly, picks a curve and sets isPlaying; Update then lights the cell the
 * curve points to and, once RunLength has passed, calls the callback. currIndex carries the stop
 * over as the start of the next run.
 */
#include "game/rewards/RoundLight.h"

#include <cmath>
#include <utility>

#include "engine/assets/FieldBinder.h"
#include "engine/async/Awaiters.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace {

// A remainder that is never negative, whatever the curve does mid-run.
int Wrap(long long value, int count) {
    if (count <= 0) return 0;
    // The remainder takes the sign of the value: with 12 cells, -3 stays -3 and becomes 9 after
    // adding 12.
    const long long r = value % count;
    return static_cast<int>(r < 0 ? r + count : r);
}

} // namespace

void RoundLight::Fields(engine::FieldBinder& b) {
    b("animTime", animTime);
    b("animationCurve", animationCurve);
    b("animationCurve2", animationCurve2);
    b("roundParent", roundParent);
}

void RoundLight::Awake() {
    itemList.clear();
    if (engine::SceneObject* parent = roundParent.Get()) {
        for (const auto& child : parent->Children()) itemList.emplace_back(child.get());
    }
    ShowSelect(0);
}

void RoundLight::Init(int showIndex) {
    currIndex = 0;
    ShowSelect(showIndex);
}

void RoundLight::ShowSelect(int index) {
    for (int i = 0; i < CellCount(); ++i) {
        engine::SceneObject* cell = itemList[static_cast<std::size_t>(i)].Get();
        if (!cell) continue;
        if (engine::SceneObject* select = cell->Find("select")) select->SetActive(i == index);
    }
}

void RoundLight::Begin(StopAction callback) {
    if (Busy()) return;
    // Set before the routine starts, so a second Begin during the wait is turned away.
    waiting = true;
    StartRoutine(Run(std::move(callback)));
}

engine::Task<void> RoundLight::Run(StopAction callback) {
    action = std::move(callback);
    co_await engine::WaitForSeconds(0.2);
    waiting = false;
    // Odd picks the second curve, even the first: one half each.
    currAnimationCurve = engine::Random::Range(0, 10) % 2 == 1 ? &animationCurve2 : &animationCurve;
    start = currIndex;
    time = 0;
    isPlaying = true;
}

void RoundLight::Update() {
    if (!isPlaying || !currAnimationCurve || CellCount() == 0) return;
    time += engine::Time::DeltaTime();
    // Rounded down to whole cells: from cell 5 of 12, a curve value of 9.7 gives 9 steps, and 14
    // wraps to cell 2.
    const double steps = std::floor(static_cast<double>(currAnimationCurve->Evaluate(time)));
    const int index = Wrap(start + static_cast<long long>(steps), CellCount());
    ShowSelect(index);
    if (time < RunLength()) return;
    isPlaying = false;
    currIndex = index;
    // The run's state is settled and the callback moved out before the call, so the callback may
    // itself begin another run.
    if (StopAction stop = std::exchange(action, nullptr)) stop(index, itemList[static_cast<std::size_t>(index)].Get());
}

int RoundLight::Steps(const engine::AnimationCurve& curve) const {
    return static_cast<int>(std::floor(static_cast<double>(curve.Evaluate(RunLength()))));
}

std::vector<int> RoundLight::NextStops(int from) const {
    return {Wrap(static_cast<long long>(from) + Steps(animationCurve), CellCount()),
            Wrap(static_cast<long long>(from) + Steps(animationCurve2), CellCount())};
}
