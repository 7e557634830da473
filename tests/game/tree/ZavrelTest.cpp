/*
 * Plays the booted main screen by tapping the tree and checks what follows: energy gained,
 * floating texts, animations, cash offers, level-ups and tutorial steps. Taps go either through
 * the button with Click or straight into Zavrel::ClickTree, which lets a test place several at one
 * moment. Ten counted taps bring an offer, and forty start the count again. The managers are
 * singletons whose fields the tests set directly; after a change to the player's energy they call
 * UpdateData before trying to level up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/common/utils/NumberUtils.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/rewards/PrizeWindow.h"
#include "game/tree/ClickProcessUI.h"
#include "game/tree/EffectsManager.h"
#include "game/tree/ScenceTree.h"
#include "game/tree/ScenceUI.h"
#include "game/tree/TreeMananger.h"
#include "game/tree/screen/Zavrel.h"
#include "game/ui/GuideManager.h"
#include "support/GameWorld.h"

namespace {

using KestinCommon::NumberUtils;

// The booted main screen with the tutorial done, the day checked in and the
// cash features on; `record` is the saved progress the game starts from.
class ZavrelTest : public ::testing::Test {
protected:
    // The lambda keeps its own copy of the record and writes it before the boot, so a derived
    // fixture chooses the progress by passing other text.
    explicit ZavrelTest(std::string record = R"({"guideState": 9})")
        : game([record](testsupport::GameWorld& g) { g.world.data.Write("PlayerData.json", record); }) {}

    void SetUp() override {
        ASSERT_TRUE(game.BootToPlainMainScreen());
        zavrel = game.Get<Zavrel>("MainUIWindow//Zavrel");
        ASSERT_TRUE(zavrel);
    }
    // The manager outlives the test, and rain left on would unlock the taps of the next one.
    void TearDown() override { TreeMananger::Instance().raining = false; }

    // A real tap on the tree, then past the tap interval.
    void Tap() {
        game.Click("MainUIWindow//btn_Click");
        game.Seconds(0.12);
    }
    std::vector<engine::SceneObject*> FloatingTexts() {
        std::vector<engine::SceneObject*> out;
        engine::SceneObject* parent = zavrel->txt_GetExp->GetGameObject()->Parent();
        // The floating texts are siblings of txt_GetExp. One that is being destroyed can still be
        // among the children, so it is left out. The pointers are borrowed and go stale once a
        // text removes itself.
        for (const auto& child : parent->Children())
            if (child->Name() == "GetMoneyEffect" && !child->IsDestroying()) out.push_back(child.get());
        return out;
    }
    bool PrizeShowing() const { return PrizeWindow::ins && PrizeWindow::ins->IsShowing(); }
    double Exp() { return game.Player().exp; }

    testsupport::GameWorld game;
    Zavrel* zavrel = nullptr;
};

TEST_F(ZavrelTest, ATapWithinTheIntervalIsIgnoredUnlessItRains) {
    double before = Exp();
    zavrel->ClickTree();
    zavrel->ClickTree();
    EXPECT_DOUBLE_EQ(Exp(), before + 1) << "the second tap came inside 0.1 s";
    // Three frames are 0.05 s, half of the 0.1 s lock; the further 0.1 s below takes the total
    // past it.
    game.Frames(3);
    zavrel->ClickTree();
    EXPECT_DOUBLE_EQ(Exp(), before + 1) << "still locked after 0.05 s";
    game.Seconds(0.1);
    zavrel->ClickTree();
    EXPECT_DOUBLE_EQ(Exp(), before + 2);

    game.Seconds(0.2);
    TreeMananger::Instance().raining = true;
    // No time passes between these three, yet all count: 2 from before plus 3 makes 5.
    for (int i = 0; i < 3; ++i) zavrel->ClickTree();
    EXPECT_DOUBLE_EQ(Exp(), before + 5) << "rain taps are never locked";
}

TEST_F(ZavrelTest, ATapShowsTheGainAsAFloatingTextThatRemovesItself) {
    double before = Exp();
    game.Click("MainUIWindow//btn_Click");
    EXPECT_DOUBLE_EQ(Exp(), before + 1);
    auto texts = FloatingTexts();
    ASSERT_EQ(texts.size(), 1u);
    auto* gain = texts[0]->GetComponent<engine::Text>();
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->GetText(), "+1");
    float startY = texts[0]->GetTransform().LocalPosition().y;
    // Short enough that the text is still there to be measured; the further second below outlasts
    // it.
    game.Seconds(0.4);
    EXPECT_GT(texts[0]->GetTransform().LocalPosition().y, startY + 40) << "it floats up";

    game.Seconds(1);
    EXPECT_TRUE(FloatingTexts().empty());
    EXPECT_EQ(zavrel->txt_currexp->GetText(), "Energy." + NumberUtils::ToKMG(Exp(), 2));
}

TEST_F(ZavrelTest, ATapShakesTheTreeTheMainScreenOpened) {
    ASSERT_TRUE(ScenceUI::Instance);
    EXPECT_TRUE(ScenceUI::Instance->scence->ActiveInHierarchy());
    engine::SceneObject* look = ScenceUI::Instance->scenceTree->CurrentTree();
    ASSERT_TRUE(look);
    EXPECT_EQ(look->Name(), "shuzi1");
    auto* skeleton = look->GetComponentInChildren<engine::SkeletonAnimation>(true);
    EXPECT_EQ(skeleton->CurrentAnimationName(), "daiji");
    game.Click("MainUIWindow//btn_Click");
    EXPECT_EQ(skeleton->CurrentAnimationName(), "dianji");
    EXPECT_TRUE(look->Find("dianji")->GetComponentInChildren<engine::ParticleSystem>()->IsPlaying());
}

TEST_F(ZavrelTest, CoinsFlyToTheCoinOfTheCashDisplay) {
    engine::SceneObject* panel = game.Find("MoneyWindow//moneyPanel");
    ASSERT_TRUE(panel && EffectsManager::Instance);
    engine::Vec2 target = EffectsManager::Instance->eff_getMoneyTarget->GetTransform().Position().xy();
    // Rect is in the panel's own space, so the target's world position is brought into it first.
    engine::Vec2 local = panel->GetTransform().InverseTransformPoint(target);
    engine::RectArea rect = panel->GetTransform().Rect();
    EXPECT_TRUE(rect.Contains(local));
    EXPECT_LT(local.x, rect.min.x + rect.size.x * 0.3f) << "the coin sits at the panel's left end";
}

TEST_F(ZavrelTest, FloatingTextWritesTheGainInShortDecimalForm) {
    for (auto [gain, text] : std::vector<std::pair<double, std::string>>{{3, "+3"}, {2.5, "+2.5"}, {120, "+120"}}) {
        zavrel->ShowAnim(gain);
        auto texts = FloatingTexts();
        ASSERT_FALSE(texts.empty());
        // Earlier texts are still floating, as no time has passed; the newest is the last child.
        EXPECT_EQ(texts.back()->GetComponent<engine::Text>()->GetText(), text);
    }
}

TEST_F(ZavrelTest, TheTenthTapOpensACashOfferThatPaysWhenCollected) {
    // Each tap adds one to processNum; nine leave it at 9, and the tenth opens the window.
    for (int i = 0; i < 9; ++i) Tap();
    EXPECT_FALSE(PrizeShowing());
    Tap();
    ASSERT_TRUE(PrizeShowing());
    EXPECT_EQ(game.Player().processNum, 10);
    EXPECT_GT(PrizeWindow::ins->moneyNum, 0);

    double money = game.Player().money;
    ASSERT_TRUE(PrizeWindow::ins->moneyAction);
    // Calls the stored action in place of a press in the window: what is paid is the amount passed
    // in, not moneyNum.
    PrizeWindow::ins->moneyAction(1.25);
    EXPECT_DOUBLE_EQ(game.Player().money, money + 1.25);
}

TEST_F(ZavrelTest, AnOfferWhileThePrizeWindowShowsIsDroppedButCountedInTheRain) {
    PrizeWindow::ins->ShowMoney(0.5, {}, false);
    game.Frames(1);
    TreeMananger::Instance().raining = true;
    TreeMananger::Instance().rainClickCount = 0;
    // Twenty unlocked taps reach two offers, at 10 and 20; both are counted although neither is
    // shown.
    for (int i = 0; i < 20; ++i) zavrel->ClickTree();
    EXPECT_EQ(TreeMananger::Instance().rainClickCount, 2);
    EXPECT_DOUBLE_EQ(PrizeWindow::ins->moneyNum, 0.5) << "the shown offer stays; the new ones are lost";
}

TEST_F(ZavrelTest, WithTheCashFeaturesOffTapsStillCountButOfferNothing) {
    game.Root().NoticeChangeOpen(false);
    game.Frames(1);
    EXPECT_FALSE(game.Active("MainUIWindow//clickProcessUI"));
    double before = Exp();
    for (int i = 0; i < 10; ++i) Tap();
    EXPECT_DOUBLE_EQ(Exp(), before + 10);
    EXPECT_EQ(game.Player().processNum, 10);
    EXPECT_FALSE(PrizeShowing());

    // Switching back on must show the bar at once: no frame is run before the check, unlike after
    // switching off.
    game.Root().NoticeChangeOpen(true);
    EXPECT_TRUE(game.Active("MainUIWindow//clickProcessUI"));
}

TEST_F(ZavrelTest, LevelUpBuysALevelAndRefreshesTheTexts) {
    game.Click("MainUIWindow//btn_UpLevelClick");
    EXPECT_EQ(game.Player().level, 1) << "not enough energy: nothing changes";

    // Going from level 1 to 2 costs 10, leaving 15 of 25; the next price, shown below, is 20.
    game.Player().exp = 25;
    TreeMananger::Instance().UpdateData();
    game.Click("MainUIWindow//btn_UpLevelClick");
    EXPECT_EQ(game.Player().level, 2);
    EXPECT_DOUBLE_EQ(game.Player().exp, 15);
    EXPECT_EQ(zavrel->txt_currLv->GetText(), "Lv.2");
    EXPECT_EQ(zavrel->txt_uplevelNeedExp->GetText(), "Consume.- " + NumberUtils::ToKMG(20, 2));
    EXPECT_EQ(zavrel->txt_currexp->GetText(), "Energy." + NumberUtils::ToKMG(15, 2));
    auto* burst = game.Find("ScenceUI//shuzi1/shengji")->GetComponentInChildren<engine::ParticleSystem>();
    ASSERT_TRUE(burst);
    EXPECT_TRUE(burst->IsPlaying()) << "the level-up burst plays on the look shown";
}

TEST_F(ZavrelTest, TutorialStepsOfTheTree) {
    GuideManager& guide = GuideManager::Instance();
    game.Player().guideState = GuideState::uplevelTree;
    // Exactly the price of the first level, so having just enough is enough.
    game.Player().exp = 10;
    TreeMananger::Instance().UpdateData();
    zavrel->UpLevelClick();
    EXPECT_EQ(game.Player().guideState, GuideState::clickCashOut);

    game.Player().guideState = GuideState::end;
    guide.DoGuide(GuideState::end);
    EXPECT_TRUE(GuideManager::guiding);
    EXPECT_EQ(guide.CurrentTarget(), zavrel->btn_Click->GetGameObject());
    game.Seconds(0.6);
    Tap();
    EXPECT_FALSE(GuideManager::guiding) << "the last step closes on a tap";
}

// A saved count one tap short of a full bar.
class ZavrelNearlyFullTest : public ZavrelTest {
protected:
    ZavrelNearlyFullTest() : ZavrelTest(R"({"guideState": 9, "processNum": 39})") {}
};

TEST_F(ZavrelNearlyFullTest, TheFortiethTapOffersAndStartsTheBarOver) {
    // With an offer every ten taps, 39 lies past 10, 20 and 30 but short of 40.
    EXPECT_EQ(zavrel->clickProcessUI->PassedStage(), 3);
    zavrel->ClickTree();
    EXPECT_TRUE(PrizeShowing());
    // The count wraps from 40 to 0 within the tap, while the bar's picture is still full at that
    // moment, so the two must not be expected to agree here.
    EXPECT_EQ(game.Player().processNum, 0);
    EXPECT_FLOAT_EQ(zavrel->clickProcessUI->img_process->FillAmount(), 1.0f);
}

} // namespace
