/*
 * Checks that short-lived effects, the floating text of a tap and the flying coins of a reward,
 * are parked and used again instead of being made anew. Each test runs effects past their end,
 * reads the engine's count of created objects, and repeats them to see that the count stands
 * still. The first round is always allowed to create objects, because the pool starts with nothing
 * to hand out. The last test does this over ten simulated minutes and watches the number of live
 * objects too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"
#include "game/common/runtime/SceneObjectPool.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/rewards/PrizeWindow.h"
#include "game/tree/EffectsManager.h"
#include "game/tree/EffectsPool.h"
#include "game/tree/TreeMananger.h"
#include "game/tree/screen/MainUIWindow.h"
#include "game/tree/screen/Zavrel.h"
#include "game/ui/UIManager.h"
#include "support/GameWorld.h"

namespace {

// The booted main screen with the tutorial done and the cash features on.
class EffectsPoolTest : public ::testing::Test {
protected:
    // The player record goes in at construction, so it is there when SetUp boots the game.
    EffectsPoolTest()
        : game([](testsupport::GameWorld& g) { g.world.data.Write("PlayerData.json", R"({"guideState": 9})"); }) {}

    void SetUp() override {
        ASSERT_TRUE(game.BootToPlainMainScreen());
        zavrel = game.Get<Zavrel>("MainUIWindow//Zavrel");
        ASSERT_TRUE(zavrel);
        main = dynamic_cast<MainUIWindow*>(UIManager::Instance().FindWindow("MainUIWindow"));
        ASSERT_TRUE(main);
    }
    // Ends a rain that a test leaves running, so the flag does not carry over to the next test.
    void TearDown() override { TreeMananger::Instance().raining = false; }

    engine::SceneObject* TextParent() { return zavrel->txt_GetExp->GetGameObject()->Parent(); }
    // Looks only at direct children of the tree text's parent. A parked text is no longer among
    // them, so an empty result means that none is playing.
    std::vector<engine::SceneObject*> FloatingTexts() {
        std::vector<engine::SceneObject*> out;
        for (const auto& child : TextParent()->Children())
            if (child->Name() == "GetMoneyEffect") out.push_back(child.get());
        return out;
    }
    bool PrizeShowing() const { return PrizeWindow::ins && PrizeWindow::ins->IsShowing(); }

    testsupport::GameWorld game;
    Zavrel* zavrel = nullptr;
    MainUIWindow* main = nullptr;
};

TEST_F(EffectsPoolTest, AFloatingTextIsParkedWhenItHasPlayedAndShownAgainFromTheStart) {
    zavrel->ClickTree();
    std::vector<engine::SceneObject*> shown = FloatingTexts();
    ASSERT_EQ(shown.size(), 1u);
    engine::SceneObject* text = shown[0];
    // Taken before any frame has run since the tap, so it is the place where the text starts.
    const engine::Vec2 start = text->GetTransform().AnchoredPosition();
    game.Seconds(0.5);
    EXPECT_GT(text->GetTransform().AnchoredPosition().y, start.y) << "it rises";
    // Brings the total to 1.1 seconds, enough for the text to finish and be parked.
    game.Seconds(0.6);
    EXPECT_TRUE(FloatingTexts().empty()) << "gone from the tree once played";
    EXPECT_FALSE(text->IsDestroying()) << "parked, not destroyed";
    EXPECT_EQ(EffectsPool::Instance().CacheCount(), 1);

    // Read once the first text is parked; from here a tap that creates any object at all changes
    // the number.
    const std::uint64_t made = engine::SceneObject::CreatedCount();
    zavrel->ClickTree();
    game.Frames(1);
    // Comparing pointers shows that it is the very same object and not just an equal one.
    ASSERT_EQ(FloatingTexts(), (std::vector<engine::SceneObject*>{text}));
    EXPECT_EQ(engine::SceneObject::CreatedCount(), made) << "the tap made no new object";
    EXPECT_TRUE(text->ActiveInHierarchy());
    auto* label = text->GetComponent<engine::Text>();
    ASSERT_TRUE(label);
    EXPECT_GT(label->GetColor().a, 0.9f) << "shown again, not faded";
    // One frame has already moved the text a little, so a margin of 20 is allowed above the start.
    EXPECT_LT(text->GetTransform().AnchoredPosition().y, start.y + 20) << "from the bottom again";
    game.Seconds(1.1);
    EXPECT_TRUE(FloatingTexts().empty());
    EXPECT_EQ(EffectsPool::Instance().CacheCount(), 1) << "parked once, without a warning";
    EXPECT_FALSE(game.world.Logged("SceneObjectPool:Release failed!", engine::LogKind::Warning));
}

TEST_F(EffectsPoolTest, FlyingCoinsAreReusedAndPayOnce) {
    EffectsManager* effects = EffectsManager::Instance;
    ASSERT_TRUE(effects);
    int paid = 0;
    effects->PlayFlyMoney(
        {0, 0, 0}, [&] { ++paid; }, 0.5f);
    // Runs past the 0.5 second flight, so the coins have landed and been parked before the next
    // count is read.
    game.Seconds(0.7);
    EXPECT_EQ(paid, 1);
    const std::uint64_t made = engine::SceneObject::CreatedCount();
    // Two at once: the parked one and one new tree.
    effects->PlayFlyMoney(
        {0, 0, 0}, [&] { ++paid; }, 0.5f);
    effects->PlayFlyMoney(
        {50, 0, 0}, [&] { ++paid; }, 0.5f);
    game.Seconds(0.7);
    EXPECT_EQ(paid, 3);
    // The pool now holds enough for two flights at once, which makes this the number that the next
    // pair must not raise.
    const std::uint64_t secondRound = engine::SceneObject::CreatedCount();
    EXPECT_GT(secondRound, made) << "the second coins at once are new";
    effects->PlayFlyMoney(
        {0, 0, 0}, [&] { ++paid; }, 0.5f);
    effects->PlayFlyMoney(
        {50, 0, 0}, [&] { ++paid; }, 0.5f);
    game.Seconds(0.7);
    EXPECT_EQ(paid, 5);
    EXPECT_EQ(engine::SceneObject::CreatedCount(), secondRound) << "both come from the pool";
    EXPECT_FALSE(game.world.Logged("SceneObjectPool:Release failed!", engine::LogKind::Warning));
}

// The same minute ten times over: a rain bought at its top, a tap every
// third of a second, and a reward's coins every second and a half. The cash
// offers stay off (the open switch is closed): each one collected in the
// rain lengthens the next rains, so no two minutes would be alike.
TEST_F(EffectsPoolTest, TenMinutesOfTappingInTheRainKeepTheLiveObjectsFlat) {
    game.Root().NoticeChangeOpen(false);
    EffectsManager* effects = EffectsManager::Instance;
    ASSERT_TRUE(effects);
    const double dt = 1.0 / 30;
    // 1,800 frames a minute. Both 10 and 45 divide that evenly, so every minute repeats the same
    // pattern: 180 taps and 40 coin flights.
    const int framesPerMinute = 60 * 30;
    std::vector<std::int64_t> liveAtMinute;
    std::vector<std::uint64_t> madeAtMinute;
    int raining = 0;
    int paid = 0;
    const double expBefore = game.Player().exp;
    for (int minute = 0; minute < 10; ++minute) {
        for (int frame = 0; frame < framesPerMinute; ++frame) {
            if (frame == 0) main->Rain();
            if (frame % 10 == 0) zavrel->ClickTree();
            // Flights start 45 frames apart and last 0.7 seconds, or 21 frames, so each lands
            // before the next begins. The last one of a minute starts at frame 1,755 and is over
            // before the count is taken.
            if (frame % 45 == 0)
                effects->PlayFlyMoney(
                    {0, 0, 0}, [&] { ++paid; }, 0.7f);
            game.Frames(1, dt);
            // The flag adds 1 for a frame with rain and 0 without, so the sum is the number of
            // rainy frames.
            raining += TreeMananger::Instance().raining;
        }
        liveAtMinute.push_back(engine::SceneObject::LiveCount());
        madeAtMinute.push_back(engine::SceneObject::CreatedCount());
    }
    EXPECT_GT(raining, 0) << "it rained";
    EXPECT_GT(game.Player().exp - expBefore, 10 * 180) << "more taps than the hand alone made";
    EXPECT_EQ(paid, 10 * 40) << "every coin flight arrived";
    // The first minute fills the pool and serves as the measure. Every later minute must match it
    // exactly, so even one object left over a minute fails.
    for (int minute = 1; minute < 10; ++minute) {
        SCOPED_TRACE("minute " + std::to_string(minute + 1));
        EXPECT_EQ(liveAtMinute[minute], liveAtMinute[0]);
        EXPECT_EQ(madeAtMinute[minute], madeAtMinute[0]) << "no new object after the first minute";
    }
    EXPECT_FALSE(game.world.Logged("SceneObjectPool:Release failed!", engine::LogKind::Warning));
}

} // namespace
