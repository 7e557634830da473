/*
 * Drives the coin flights, rain and tap bursts of EffectsManager frame by frame and checks what
 * they leave in the scene. The fixture adds the effects template and then reaches the manager
 * through its static Instance. A test starts an effect with a plain call, steps the world's clock,
 * and reads the outcome from children found by name, from particle state, or from a counter raised
 * in the arrival callback.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TreeSceneWorld.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/SceneObject.h"
#include "game/tree/EffectsManager.h"

namespace {

class EffectsManagerTest : public treetest::TreeSceneWorld {
protected:
    void SetUp() override {
        // The template has to be added first, because Instance is read straight after it.
        ASSERT_TRUE(Add("templates/EffectsManager"));
        effects = EffectsManager::Instance;
        ASSERT_TRUE(effects);
    }

    // Skips children already marked for destruction. AnyFlyMoney counts those too, so a zero from
    // it is the stricter result.
    int Live(const char* name) const {
        int n = 0;
        for (const auto& child : effects->GetGameObject()->Children())
            if (child->Name() == name && !child->IsDestroying()) ++n;
        return n;
    }
    int AnyFlyMoney() const {
        int n = 0;
        for (const auto& child : effects->GetGameObject()->Children())
            if (child->Name() == "FlyMoney") ++n;
        return n;
    }

    EffectsManager* effects = nullptr;
};

TEST_F(EffectsManagerTest, FlyingCoinsPayOnceOnArrivalAndAreGoneAfterTheFlight) {
    // Payment must not depend on the frame rate: 0.013 does not divide the 0.7 s flight evenly,
    // and at 0.1 the flight lasts only about seven frames.
    for (double dt : {1.0 / 60, 1.0 / 30, 0.013, 0.1}) {
        SCOPED_TRACE(dt);
        int paid = 0;
        engine::Vec3 target = effects->eff_getMoneyTarget->GetTransform().Position();
        engine::Vec3 arrivedAt;
        engine::SceneObject* coins = nullptr;
        effects->PlayFlyMoney(
            {40, -200, 0},
            [&] {
                // The coins are looked up from inside the callback, so they must still be children
                // of the manager at the moment they pay.
                ++paid;
                for (const auto& child : effects->GetGameObject()->Children())
                    if (child->Name() == "FlyMoney") coins = child.get();
                arrivedAt = coins->GetTransform().Position();
            },
            0.7f);
        world.Frames(1, dt);
        EXPECT_EQ(Live("FlyMoney"), 1);
        EXPECT_EQ(paid, 0);
        // The extra frame leaves room for rounding in the summed steps. The further second at the
        // end shows that the callback does not fire again.
        world.Seconds(0.7, dt);
        world.Frames(1, dt);
        EXPECT_EQ(paid, 1);
        EXPECT_NEAR(arrivedAt.x, target.x, 0.01);
        EXPECT_NEAR(arrivedAt.y, target.y, 0.01);
        EXPECT_NEAR(arrivedAt.z, 200, 0.01);
        EXPECT_EQ(AnyFlyMoney(), 0) << "the coins are gone once they landed";
        world.Seconds(1, dt);
        EXPECT_EQ(paid, 1);
    }
}

TEST_F(EffectsManagerTest, CallersDoNotWaitAndFlightsOverlap) {
    int paid = 0;
    // No frame runs between the three calls, which start at x = 0, 50 and 100, so a flight that
    // replaced an earlier one would lower the counts.
    for (int i = 0; i < 3; ++i)
        effects->PlayFlyMoney(
            {i * 50.0f, 0, 0}, [&] { ++paid; }, 0.7f);
    world.Frames(1);
    EXPECT_EQ(Live("FlyMoney"), 3);
    world.Seconds(0.8);
    EXPECT_EQ(paid, 3);
    EXPECT_EQ(AnyFlyMoney(), 0);
}

TEST_F(EffectsManagerTest, RainFallsForItsTimeThenStopsEmitting) {
    engine::SceneObject* rain = effects->eff_Rain.Get();
    ASSERT_NE(rain, nullptr);
    auto* drops = rain->GetComponent<engine::ParticleSystem>();
    EXPECT_FALSE(rain->ActiveSelf());
    effects->PlayRain(2);
    EXPECT_TRUE(rain->ActiveSelf());
    world.Seconds(1);
    EXPECT_TRUE(drops->IsEmitting());
    EXPECT_GT(drops->ParticleCount(), 10u);
    // 1 + 1.1 = 2.1 s is just past the 2 s asked for.
    world.Seconds(1.1);
    EXPECT_FALSE(drops->IsEmitting());
    EXPECT_TRUE(rain->ActiveSelf()) << "the drops in the air finish falling";
}

TEST_F(EffectsManagerTest, ATapBurstAppearsAtItsPlaceForFiveSeconds) {
    engine::SceneObject* place = effects->eff_Click.Get();
    engine::SceneObject* parent = place->Parent();
    // Bursts appear beside eff_Click, under its parent, so they are counted there and not under
    // the manager.
    auto bursts = [&] {
        int n = 0;
        for (const auto& child : parent->Children())
            if (child->Name() == "eff_ClickBurst" && !child->IsDestroying()) ++n;
        return n;
    };
    effects->PlayClick();
    world.Frames(1);
    ASSERT_EQ(bursts(), 1);
    for (const auto& child : parent->Children())
        if (child->Name() == "eff_ClickBurst") {
            EXPECT_EQ(child->GetTransform().Position(), place->GetTransform().Position());
            auto* burst = child->GetComponent<engine::ParticleSystem>();
            ASSERT_NE(burst, nullptr);
            EXPECT_TRUE(burst->IsPlaying());
        }
    world.Seconds(4.9);
    EXPECT_EQ(bursts(), 1);
    // One frame plus 4.9 s is still short of five seconds; another 0.2 s goes past it.
    world.Seconds(0.2);
    EXPECT_EQ(bursts(), 0);
}

} // namespace
