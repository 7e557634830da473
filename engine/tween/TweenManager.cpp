/*
 * Finds or makes the manager of the running engine and ticks its tweens once a frame. Tweens added
 * during the tick wait in incoming and join the list after it. Killed and nested tweens stay in
 * the list until Prune, which is held back while Update is looping so that its index stays valid.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <exception>

#include "engine/core/EngineHost.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"

namespace engine {
namespace {

struct EngineSlot {
    std::uint64_t engineId;
    std::weak_ptr<TweenManager> manager;
};

// Weak: the engine's tween step holds the only owning reference.
std::vector<EngineSlot>& Slots() {
    static std::vector<EngineSlot> slots;
    return slots;
}

} // namespace

TweenManager* TweenManager::Current() {
    EngineHost* engine = EngineHost::Current();
    if (!engine) return nullptr;
    auto& slots = Slots();
    for (auto& slot : slots) {
        if (slot.engineId != engine->Id()) continue;
        if (auto live = slot.manager.lock()) return live.get();
    }
    // Reached only when this engine has no live manager; slots of engines that are gone are
    // cleared before the new one is added.
    std::erase_if(slots, [](const EngineSlot& slot) { return slot.manager.expired(); });
    auto manager = std::make_shared<TweenManager>();
    // The lambda's copy of the pointer keeps the manager alive after this function returns; the
    // slot alone would let it expire.
    manager->phaseHandler = engine->AddPhaseHandler(FramePhase::Tweens, [manager] { manager->Update(); });
    slots.push_back({engine->Id(), manager});
    return manager.get();
}

void TweenManager::Add(std::shared_ptr<Tween> tween) {
    if (!tween) return;
    (updating ? incoming : tweens).push_back(std::move(tween));
}

void TweenManager::Update() {
    const TimeState& time = Time::State();
    updating = true;
    // Indexing: `tweens` does not grow while updating (new ones wait in
    // `incoming`), and each tween is held by a copy through its callbacks.
    for (std::size_t i = 0; i < tweens.size(); ++i) {
        std::shared_ptr<Tween> tween = tweens[i];
        try {
            tween->Tick(time.deltaTime, time.unscaledDeltaTime);
        } catch (const std::exception& e) {
            Log::Exception(e);
            // Killed so that it does not throw again next frame; the loop goes on, and the other
            // tweens still get their tick.
            tween->KillQuietly();
        } catch (...) {
            Log::Exception(std::string_view("a tween threw an exception of unknown type; it was killed"));
            tween->KillQuietly();
        }
    }
    updating = false;
    Prune();
    for (auto& tween : incoming) tweens.push_back(std::move(tween));
    incoming.clear();
}

void TweenManager::Prune() {
    std::erase_if(tweens, [](const std::shared_ptr<Tween>& t) { return t->killed || t->nested; });
}

std::size_t TweenManager::Count() const {
    auto live = [](const std::shared_ptr<Tween>& t) { return !t->killed && !t->nested; };
    return static_cast<std::size_t>(std::count_if(tweens.begin(), tweens.end(), live) +
                                    std::count_if(incoming.begin(), incoming.end(), live));
}

int TweenManager::KillAll(bool complete) {
    // Works on a copy, so the loop stays valid if Kill runs code that adds tweens; ones killed
    // meanwhile are skipped and not counted.
    std::vector<std::shared_ptr<Tween>> all = tweens;
    all.insert(all.end(), incoming.begin(), incoming.end());
    int count = 0;
    for (auto& tween : all) {
        if (tween->killed || tween->nested) continue;
        tween->Kill(complete);
        ++count;
    }
    if (!updating) Prune();
    return count;
}

int TweenManager::KillTweensOf(const Object* target, bool complete) {
    if (!target) return 0;
    std::vector<std::shared_ptr<Tween>> all = tweens;
    all.insert(all.end(), incoming.begin(), incoming.end());
    int count = 0;
    for (auto& tween : all) {
        if (tween->killed || tween->nested) continue;
        // Targets are compared by address. DOFade and DOColor tweens are keyed by the colour
        // target itself, so passing its scene object does not match them.
        auto* tweener = dynamic_cast<Tweener*>(tween.get());
        if (!tweener || tweener->Target() != target) continue;
        tween->Kill(complete);
        ++count;
    }
    if (!updating) Prune();
    return count;
}

} // namespace engine
