/*
 * Runs the tree scene built from its own template, without the rest of the game. SetUp adds the
 * scene, takes the ScenceUI and its tree from it, and opens it. The tests then set the player's
 * level or call ScenceUI and look at the result: which tree look is active, which animation and
 * particles play, how opaque the rainbow is, and when the butterfly comes and goes. Setting the
 * level changes nothing on screen by itself; ShowTree or UpLevelTree has to follow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TreeSceneWorld.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Image.h"
#include "game/core/PlayerMananger.h"
#include "game/tree/Hudie.h"
#include "game/tree/ScenceTree.h"
#include "game/tree/ScenceUI.h"

namespace {

// The tree scene as the main screen opens it.
class ScenceTest : public treetest::TreeSceneWorld {
protected:
    void SetUp() override {
        root = Add("templates/ScenceUI");
        ASSERT_TRUE(root);
        // Instance is read only after the template is built, and the scene must still be hidden at
        // this point, since Open is what shows it.
        ui = ScenceUI::Instance;
        ASSERT_TRUE(ui);
        tree = ui->scenceTree.Get();
        ASSERT_TRUE(tree);
        EXPECT_FALSE(ui->scence->ActiveSelf()) << "hidden until the main screen opens";
        ui->Open();
        world.Frames(1);
    }

    std::vector<std::string> ShownLooks() const {
        // Collects every active look, so comparing with a one-name list also proves that the other
        // three are hidden.
        std::vector<std::string> out;
        for (auto* look : {tree->shu1.Get(), tree->shu2.Get(), tree->shu3.Get(), tree->shu4.Get()})
            if (look->ActiveSelf()) out.push_back(look->Name());
        return out;
    }
    static engine::SkeletonAnimation* Skeleton(engine::SceneObject* look) {
        return look ? look->GetComponentInChildren<engine::SkeletonAnimation>(true) : nullptr;
    }
    static bool Bursting(engine::SceneObject* look, const char* node) {
        // The named node must exist under the look; only a missing particle system is turned into
        // false.
        auto* particles = look->Find(node)->GetComponentInChildren<engine::ParticleSystem>(true);
        return particles && particles->IsPlaying();
    }
    // -1 when the rainbow has no Image, which no alpha check accepts.
    float RainbowAlpha() const {
        auto* rainbow = root->Find("rainbow")->GetComponent<engine::Image>();
        return rainbow ? rainbow->GetColor().a : -1;
    }

    engine::SceneObject* root = nullptr;
    ScenceUI* ui = nullptr;
    ScenceTree* tree = nullptr;
};

TEST_F(ScenceTest, TheMainScreenOpensTheSceneWithTheIdleTree) {
    EXPECT_TRUE(ui->scence->ActiveSelf());
    EXPECT_EQ(tree->CurrentTree(), tree->shu1.Get());
    EXPECT_EQ(ShownLooks(), std::vector<std::string>{"shuzi1"});
    auto* skeleton = Skeleton(tree->shu1.Get());
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->CurrentAnimationName(), "daiji");
}

TEST_F(ScenceTest, TheLookFollowsTheLevel) {
    struct Case {
        int level;
        const char* look;
    };
    // The levels sit on both sides of each threshold: 4 and 5, 9 and 10, 19 and 20. The final step
    // from 57 down to 2 checks that a higher look is also taken away again.
    for (Case c : {Case{1, "shuzi1"}, Case{4, "shuzi1"}, Case{5, "shuzi2"}, Case{9, "shuzi2"}, Case{10, "shuzi3"},
                   Case{19, "shuzi3"}, Case{20, "shuzi4"}, Case{57, "shuzi4"}, Case{2, "shuzi1"}}) {
        SCOPED_TRACE(c.level);
        Player().level = c.level;
        tree->ShowTree();
        EXPECT_EQ(ShownLooks(), std::vector<std::string>{c.look});
        EXPECT_EQ(tree->CurrentTree()->Name(), c.look);
    }
}

TEST_F(ScenceTest, ReachingLevelFiveShowsTheSecondLookWithItsBurst) {
    Player().level = 4;
    // Starting from level 4 makes the next step cross the threshold, so shuzi1 has to give way to
    // shuzi2.
    tree->UpLevel();
    Player().level = 5;
    ui->UpLevelTree();
    EXPECT_EQ(ShownLooks(), std::vector<std::string>{"shuzi2"});
    EXPECT_TRUE(Bursting(tree->shu2.Get(), "shengji"));
    world.Frames(2);
    auto* skeleton = Skeleton(tree->shu2.Get());
    ASSERT_NE(skeleton, nullptr);
    EXPECT_FALSE(skeleton->CurrentAnimationName().empty()) << "the new look animates on its own";
}

TEST_F(ScenceTest, TapsShakeTheThirdLookAndSquashTheOthers) {
    for (int level : {1, 5, 10, 20}) {
        SCOPED_TRACE(level);
        Player().level = level;
        tree->ShowTree();
        engine::SceneObject* look = tree->CurrentTree();
        auto* skeleton = Skeleton(look);
        ASSERT_NE(skeleton, nullptr);
        // The skeleton may have listeners of its own, so the taps are counted against this number
        // and not against zero.
        std::size_t handlers = skeleton->complete.Count();
        // Two taps with no frame between them leave two handlers waiting on the same animation.
        // Its single end must remove both, or handlers would pile up with fast tapping.
        ui->ShakeTree();
        ui->ShakeTree();
        EXPECT_EQ(skeleton->CurrentAnimationName(), look->Name() == "shuzi3" ? "doudong" : "dianji");
        EXPECT_TRUE(Bursting(look, "dianji"));
        EXPECT_EQ(skeleton->complete.Count(), handlers + 2);
        world.Seconds(1);
        EXPECT_EQ(skeleton->CurrentAnimationName(), "daiji") << "back to idle when the tap animation ends";
        EXPECT_EQ(skeleton->complete.Count(), handlers) << "every tap's handler went at that end";
    }
}

TEST_F(ScenceTest, TheRainbowComesWithTheRainAndGoesBackwards) {
    EXPECT_FLOAT_EQ(RainbowAlpha(), 0.0f);
    ui->RainBow(false);
    world.Seconds(1.5);
    EXPECT_FLOAT_EQ(RainbowAlpha(), 0.0f) << "backwards from the start stays hidden";

    ui->RainBow(true);
    world.Seconds(1.5);
    EXPECT_NEAR(RainbowAlpha(), 0.9f, 1e-4);
    ui->RainBow(false);
    // Stops the fade-out partway, with the alpha still above zero, so that the next RainBow(true)
    // has to turn a running tween around.
    world.Seconds(0.6);
    float halfway = RainbowAlpha();
    EXPECT_GT(halfway, 0.0f);
    ui->RainBow(true);
    world.Seconds(1.5);
    ui->RainBow(false);
    world.Seconds(1.5);
    EXPECT_FLOAT_EQ(RainbowAlpha(), 0.0f) << "a rain caught mid-fade still ends with the rainbow gone";
}

TEST_F(ScenceTest, TheButterflyVisitsAtARandomHeightForNineSeconds) {
    engine::SceneObject* butterfly = root->FindDeep("Hudie");
    auto* hudie = butterfly->GetComponent<Hudie>();
    EXPECT_FALSE(butterfly->ActiveSelf());
    // Waits at most 720 frames, which is 12 seconds at 60 frames a second, so a butterfly that
    // never comes fails the assertion below instead of hanging the test.
    int steps = 0;
    while (!butterfly->ActiveSelf() && steps++ < 60 * 12) world.Frames(1);
    ASSERT_TRUE(butterfly->ActiveSelf()) << "it shows after at most rangeTime.y seconds";
    float y = butterfly->GetTransform().LocalPosition().y;
    EXPECT_GE(y, hudie->rangePosY.x);
    EXPECT_LE(y, hudie->rangePosY.y);
    // The flight is a movement of the child node, while the random height is set on the butterfly
    // itself.
    float x = butterfly->Find("flight")->GetTransform().LocalPosition().x;
    world.Seconds(4.5);
    EXPECT_GT(butterfly->Find("flight")->GetTransform().LocalPosition().x, x + 200) << "it flies across";
    // 4.5 and 4.6 seconds make 9.1, just past the nine-second visit.
    world.Seconds(4.6);
    EXPECT_FALSE(butterfly->ActiveSelf());
}

} // namespace
