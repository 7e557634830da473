/*
 * Picks one of four tree objects by the player's level and plays animations and particle bursts on
 * it. ShowTree and UpLevel call SwitchTree and store the result in currShu, which Click then uses,
 * so a click before either of them does nothing. Level changes are not watched here: the look
 * changes when one of these methods is called.
 */
#include "game/tree/ScenceTree.h"

#include <memory>
#include <string>

#include "engine/assets/FieldBinder.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/scene/SceneObject.h"
#include "game/core/PlayerMananger.h"

namespace {

constexpr const char* kIdle = "daiji";
constexpr const char* kTap = "dianji";
constexpr const char* kShake = "doudong";
// Compared with the object's name in Click, so renaming that object changes which tap animation it
// gets.
constexpr const char* kShakeLook = "shuzi3";
constexpr const char* kTapBurst = "dianji";
constexpr const char* kLevelUpBurst = "shengji";

engine::SkeletonAnimation* SkeletonOf(engine::SceneObject* look) {
    return look ? look->GetComponentInChildren<engine::SkeletonAnimation>(true) : nullptr;
}

} // namespace

void ScenceTree::Fields(engine::FieldBinder& b) {
    b("shu1", shu1);
    b("shu2", shu2);
    b("shu3", shu3);
    b("shu4", shu4);
}

engine::SceneObject* ScenceTree::CurrentTree() const { return currShu.Get(); }

engine::SceneObject* ScenceTree::SwitchTree() {
    int level = PlayerMananger::Instance().playerData().level;
    // Levels below 5 show shu1, 5 to 9 shu2, 10 to 19 shu3 and 20 or more shu4; level 9 is still
    // shu2 and level 10 already shu3.
    engine::SceneObject* shown = level < 5     ? shu1.Get()
                                 : level <= 9  ? shu2.Get()
                                 : level <= 19 ? shu3.Get()
                                               : shu4.Get();
    for (engine::SceneObject* look : {shu1.Get(), shu2.Get(), shu3.Get(), shu4.Get()}) {
        if (!look) continue;
        bool active = look == shown;
        // A look already in the right state is left untouched.
        if (look->ActiveSelf() != active) look->SetActive(active);
    }
    return shown;
}

void ScenceTree::ShowTree() {
    currShu = engine::Handle<engine::SceneObject>(SwitchTree());
    if (auto* skeleton = SkeletonOf(currShu.Get())) skeleton->SetAnimation(0, kIdle, true);
}

void ScenceTree::UpLevel() {
    currShu = engine::Handle<engine::SceneObject>(SwitchTree());
    if (auto* look = currShu.Get()) PlayParticleSystem(look->Find(kLevelUpBurst));
}

void ScenceTree::Click() {
    engine::SceneObject* look = currShu.Get();
    if (!look) return;
    if (auto* skeleton = SkeletonOf(look)) {
        // Each tap adds its own handler; all of them go at the next completion.
        engine::Handle<engine::SkeletonAnimation> player(skeleton);
        // The handler is connected before the animation starts and holds a handle, so a skeleton
        // destroyed meanwhile is skipped in CompleteAnim.
        skeleton->complete.ConnectOnce([player](const std::string&) { CompleteAnim(player); });
        skeleton->SetAnimation(0, look->Name() == kShakeLook ? kShake : kTap, false);
    }
    PlayParticleSystem(look->Find(kTapBurst));
}

void ScenceTree::CompleteAnim(const engine::Handle<engine::SkeletonAnimation>& player) {
    engine::SkeletonAnimation* p = player.Get();
    if (!p) return;
    p->SetAnimation(0, kIdle, true);
}

void ScenceTree::PlayParticleSystem(engine::SceneObject* node) {
    if (!node) return;
    for (auto* particles : node->GetComponentsInChildren<engine::ParticleSystem>(true)) particles->Play();
}
