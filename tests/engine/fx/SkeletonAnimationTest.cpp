/*
 * Checks the animation player that moves a node's transform: clips started by SetAnimation or
 * AddAnimation run on track 0, move the node around its rest pose, and fire complete at the end of
 * a run or loop. The fixture puts a node in a distinctive rest pose and records completions, and
 * the tests compare transforms and names after whole frames of 1/60 s. Clips are written as name,
 * duration, loop flag, motion, amplitude and frequency.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FxTestSupport.h"

using namespace fxtest;
using engine::SkeletonAnimation;
using engine::SkeletonAnimationClip;
using engine::Vec2;
using engine::Vec3;

namespace {

class SkeletonAnimationTest : public FxWorld {
protected:
    // Builds a node whose rest pose differs from the default in position, rotation and scale, so
    // that a motion that overwrites the pose instead of adding to it shows up. The pose is set
    // before the component is added.
    SkeletonAnimation* Skeleton(std::vector<SkeletonAnimationClip> clips, engine::SceneObject* parent = nullptr) {
        engine::SceneObject* o = scene().CreateObject("shu", parent);
        o->GetTransform().SetLocalPosition({10, 20, 0});
        o->GetTransform().SetLocalRotation(5);
        o->GetTransform().SetLocalScale({2, 2, 1});
        auto* skeleton = o->AddComponent<SkeletonAnimation>();
        skeleton->animations = std::move(clips);
        skeleton->complete.Connect([this](std::string name) { completed.push_back(name); }).Detach();
        return skeleton;
    }
    // Expects the pose that Skeleton sets, so the numbers in both have to change together.
    static void ExpectAtRest(const engine::Transform& t) {
        EXPECT_NEAR(t.LocalPosition().x, 10, 1e-4);
        EXPECT_NEAR(t.LocalPosition().y, 20, 1e-4);
        EXPECT_NEAR(t.LocalRotation(), 5, 1e-4);
        EXPECT_NEAR(t.LocalScale().x, 2, 1e-4);
        EXPECT_NEAR(t.LocalScale().y, 2, 1e-4);
    }

    std::vector<std::string> completed;
};

// completionFrame is duration / timeScale * 60: 0.5 s at scale 2 ends at frame 15, and 1 s at
// scale 0.5 at frame 120.
struct OneShotCase {
    float duration;
    float timeScale;
    int completionFrame;
};

class SkeletonOneShotTest : public SkeletonAnimationTest, public ::testing::WithParamInterface<OneShotCase> {};

TEST_P(SkeletonOneShotTest, CompletesOnceAtItsDuration) {
    const OneShotCase& c = GetParam();
    SkeletonAnimation* skeleton = Skeleton({{"dianji", c.duration, false, "squash", 0.2f, 2}});
    skeleton->SetTimeScale(c.timeScale);
    auto entry = skeleton->SetAnimation(0, "dianji", false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->animation.name, "dianji");
    Frames(c.completionFrame - 1);
    EXPECT_TRUE(completed.empty());
    Frames(1);
    EXPECT_EQ(completed, std::vector<std::string>{"dianji"});
    Frames(120);
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_EQ(skeleton->CurrentAnimationName(), "dianji") << "a finished one-shot stays on the track";
    ExpectAtRest(skeleton->GetTransform());
}

INSTANTIATE_TEST_SUITE_P(SkeletonDurations, SkeletonOneShotTest,
                         ::testing::Values(OneShotCase{0.5f, 1, 30}, OneShotCase{0.5f, 2, 15},
                                           OneShotCase{1, 0.5f, 120}, OneShotCase{0.1f, 1, 6}));

TEST_F(SkeletonAnimationTest, LoopingAnimationCompletesEveryLoop) {
    SkeletonAnimation* skeleton = Skeleton({{"daiji", 0.25f, true, "sway", 3, 4}});
    skeleton->SetAnimation(0, "daiji", true);
    // A 0.25 s loop is 15 frames: none complete at 14, one at 15, and four by frame 60.
    Frames(14);
    EXPECT_TRUE(completed.empty());
    Frames(1);
    EXPECT_EQ(completed.size(), 1u);
    Frames(45);
    EXPECT_EQ(completed, (std::vector<std::string>(4, "daiji")));
    EXPECT_EQ(skeleton->CurrentAnimationName(), "daiji");

    // The loop flag given wins over the clip's.
    completed.clear();
    skeleton->SetAnimation(0, "daiji", false);
    // Four clip lengths, yet one completion, because false overrides the clip's true.
    Frames(60);
    EXPECT_EQ(completed.size(), 1u);
}

TEST_F(SkeletonAnimationTest, CompletionHandlersMaySwitchAnimation) {
    // The tree: tap animation, then back to idle from the completion.
    SkeletonAnimation* skeleton =
        Skeleton({{"daiji", 1, true, "sway", 2, 1}, {"dianji", 0.25f, false, "squash", 0.1f, 4}});
    skeleton->SetAnimation(0, "daiji", true);
    int calls = 0;
    // One tap: registers a single-use handler that goes back to idle, then starts the tap clip.
    // The handler calls SetAnimation from inside the completion, so the player must allow its
    // track to change there.
    auto tap = [&] {
        skeleton->complete.ConnectOnce([&](std::string) {
            ++calls;
            skeleton->SetAnimation(0, "daiji", true);
        });
        skeleton->SetAnimation(0, "dianji", false);
    };
    Frames(10);
    tap();
    Frames(5);
    tap(); // during the tap animation: replaces it, one more handler
    // The second tap restarts the 15-frame clip, so it ends 15 frames from here and not 10.
    Frames(14);
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, 2) << "both handlers run at the one completion";
    EXPECT_EQ(skeleton->CurrentAnimationName(), "daiji");
    EXPECT_EQ(skeleton->GetCurrent(0)->trackTime, 0) << "idle starts fresh";
    // Idle loops complete here too, but the single-use handlers are gone, so calls stays at 2.
    Frames(120);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(completed.size(), 1u + 2u) << "one tap completion, then two idle loops";
}

TEST_F(SkeletonAnimationTest, SwitchingGoesBackToTheRestPose) {
    SkeletonAnimation* skeleton = Skeleton(
        {{"sway", 1, true, "sway", 10, 1}, {"squash", 1, true, "squash", 0.3f, 1}, {"hop", 1, true, "bounce", 40, 1}});
    const engine::Transform& t = skeleton->GetTransform();
    skeleton->SetAnimation(0, "sway", true);
    // Sway peaks after a quarter cycle, 15 frames at frequency 1, giving 5 + 10. Squash and bounce
    // peak at half a cycle, hence the 30 frames further down: scale 2 * 1.3 by 2 * 0.7, and y at
    // 20 + 40.
    Frames(15);
    EXPECT_NEAR(t.LocalRotation(), 15, 0.1) << "a quarter of the way: the full swing";
    skeleton->SetAnimation(0, "squash", true);
    // Checked without a frame in between: SetAnimation itself restores the rest pose before the
    // new clip moves anything.
    ExpectAtRest(t);
    Frames(30);
    EXPECT_NEAR(t.LocalRotation(), 5, 1e-4) << "the sway left nothing behind";
    EXPECT_NEAR(t.LocalScale().x, 2 * 1.3f, 0.01);
    EXPECT_NEAR(t.LocalScale().y, 2 * 0.7f, 0.01);
    skeleton->SetAnimation(0, "hop", true);
    ExpectAtRest(t);
    Frames(30);
    EXPECT_NEAR(t.LocalPosition().y, 60, 0.01);
    EXPECT_NEAR(t.LocalScale().x, 2, 1e-4);
    skeleton->ClearTrack(0);
    ExpectAtRest(t);
    EXPECT_EQ(skeleton->CurrentAnimationName(), "");
}

TEST_F(SkeletonAnimationTest, RectangleNodesMoveByTheirAnchoredPosition) {
    engine::SceneObject* o = scene().CreateObject("look", canvas);
    // Anchored to the bottom middle of a 1280 high canvas, so local y is -640 plus the anchored y.
    // The bounce adds its 40 to the anchored 100.
    o->GetTransform().SetAnchors({0.5f, 0}, {0.5f, 0});
    o->GetTransform().SetAnchoredPosition({0, 100});
    auto* skeleton = o->AddComponent<SkeletonAnimation>();
    skeleton->animations = {{"hop", 1, true, "bounce", 40, 1}};
    skeleton->SetAnimation(0, "hop", true);
    Frames(30);
    EXPECT_NEAR(o->GetTransform().AnchoredPosition().y, 140, 0.01);
    EXPECT_NEAR(o->GetTransform().LocalPosition().y, -640 + 140, 0.01);
    skeleton->ClearTrack(0);
    EXPECT_EQ(o->GetTransform().AnchoredPosition(), (Vec2{0, 100}));
}

// Expected peaks are signed; scaleX is a fraction of the rest scale, so 0.25 means 2 growing to
// 2.5.
struct MotionCase {
    const char* motion;
    float amplitude;
    // The largest change seen on each channel, relative to rest.
    float rotation;
    float scaleX;
    float offsetX;
    float offsetY;
};

class SkeletonMotionTest : public SkeletonAnimationTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(SkeletonMotionTest, MovesOnlyItsChannelWithinTheAmplitude) {
    const MotionCase& c = GetParam();
    SkeletonAnimation* skeleton = Skeleton({{"m", 1, false, c.motion, c.amplitude, 3}});
    skeleton->SetAnimation(0, "m", false);
    const engine::Transform& t = skeleton->GetTransform();
    float rotation = 0, scaleX = 0, offsetX = 0, offsetY = 0;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        // Signed extremes, so a motion that goes the wrong way shows.
        auto further = [](float& seen, float value) {
            // The margin keeps the first of two equal and opposite peaks: sway reaches +12, then
            // -12, and rounding must not flip the recorded sign.
            if (std::fabs(value) > std::fabs(seen) + 1e-3f) seen = value;
        };
        further(rotation, t.LocalRotation() - 5);
        further(scaleX, t.LocalScale().x / 2 - 1);
        further(offsetX, t.LocalPosition().x - 10);
        further(offsetY, t.LocalPosition().y - 20);
    }
    // Ten percent of the expected peak plus a sliver, so a channel expected at 0 has to stay
    // practically still.
    EXPECT_NEAR(rotation, c.rotation, std::fabs(c.rotation) * 0.1f + 1e-4f);
    EXPECT_NEAR(scaleX, c.scaleX, std::fabs(c.scaleX) * 0.1f + 1e-4f);
    EXPECT_NEAR(offsetX, c.offsetX, std::fabs(c.offsetX) * 0.1f + 1e-4f);
    EXPECT_NEAR(offsetY, c.offsetY, std::fabs(c.offsetY) * 0.1f + 1e-4f);
    for (float peak : {rotation, scaleX, offsetX, offsetY}) EXPECT_LE(std::fabs(peak), c.amplitude + 1e-4f);
    ExpectAtRest(t);
}

// Sway, squash and bounce reach their amplitude; a shake dies away, so its
// largest jolt (early on) stays under it, and it moves less up and down.
INSTANTIATE_TEST_SUITE_P(SkeletonMotions, SkeletonMotionTest,
                         ::testing::Values(MotionCase{"sway", 12, 12, 0, 0, 0},
                                           MotionCase{"squash", 0.25f, 0, 0.25f, 0, 0},
                                           MotionCase{"bounce", 30, 0, 0, 0, 30}, MotionCase{"idle", 30, 0, 0, 0, 0},
                                           MotionCase{"shake", 20, 0, 0, 18.3f, 9.5f}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.motion); });

TEST_F(SkeletonAnimationTest, UnknownNamesAndTracksWarnAndKeepTheCurrentAnimation) {
    SkeletonAnimation* skeleton = Skeleton({{"daiji", 1, true, "sway", 2, 1}});
    auto idle = skeleton->SetAnimation(0, "daiji", true);
    Frames(20);
    // A rejected call returns null and leaves the running entry alone: track time stays at 20 / 60
    // and the loop still completes at frame 60, 40 frames later.
    EXPECT_EQ(skeleton->SetAnimation(0, "doudong", false), nullptr);
    EXPECT_TRUE(Warned("doudong"));
    EXPECT_EQ(skeleton->SetAnimation(1, "daiji", false), nullptr);
    EXPECT_TRUE(Warned("track 1"));
    EXPECT_EQ(skeleton->GetCurrent(0), idle);
    EXPECT_NEAR(idle->trackTime, 20 * frame, 1e-4) << "not restarted";
    Frames(40);
    EXPECT_EQ(completed.size(), 1u);

    // The clip name is known but its motion is not: that warns, and the node stays at rest.
    SkeletonAnimation* odd = Skeleton({{"wobble", 1, true, "wiggle", 5, 1}});
    odd->SetAnimation(0, "wobble", true);
    EXPECT_TRUE(Warned("wiggle"));
    Frames(10);
    ExpectAtRest(odd->GetTransform());
}

TEST_F(SkeletonAnimationTest, QueuedAnimationsFollowTheCurrentOne) {
    SkeletonAnimation* skeleton = Skeleton(
        {{"open", 0.5f, false, "bounce", 10, 1}, {"daiji", 1, true, "sway", 2, 1}, {"tap", 1, false, "idle", 0, 1}});
    skeleton->AddAnimation(0, "open", false);
    EXPECT_EQ(skeleton->CurrentAnimationName(), "open") << "an empty track starts it at once";
    skeleton->AddAnimation(0, "daiji", true);
    // The first clip lasts 0.5 s, or 30 frames, and the queued one takes over in the frame it
    // completes.
    Frames(30);
    EXPECT_EQ(skeleton->CurrentAnimationName(), "daiji");
    EXPECT_EQ(completed, std::vector<std::string>{"open"});

    // Without a delay the queued clip waited for the end of the one before; 0.25 s makes this one
    // start 15 frames into daiji instead.
    skeleton->AddAnimation(0, "tap", false, 0.25f);
    Frames(14);
    EXPECT_EQ(skeleton->CurrentAnimationName(), "daiji");
    Frames(1);
    EXPECT_EQ(skeleton->CurrentAnimationName(), "tap") << "a delay counts from the start of the one before";

    // SetAnimation drops the queue.
    skeleton->AddAnimation(0, "daiji", true);
    skeleton->SetAnimation(0, "open", false);
    // The 0.5 s clip ends at frame 30, so a daiji left in the queue would be current by now.
    Frames(60);
    EXPECT_EQ(skeleton->CurrentAnimationName(), "open");
}

TEST_F(SkeletonAnimationTest, TheAuthoredAnimationStartsOnTheFirstFrameUnlessOneWasSet) {
    SkeletonAnimation* authored = Skeleton({{"daiji", 1, true, "sway", 2, 1}, {"dianji", 1, false, "idle", 0, 1}});
    authored->animationName = "daiji";
    SkeletonAnimation* overridden = Skeleton({{"daiji", 1, true, "sway", 2, 1}, {"dianji", 1, false, "idle", 0, 1}});
    overridden->animationName = "daiji";
    overridden->SetAnimation(0, "dianji", false);
    // The authored name is applied by the first frame and not when it is assigned; an explicit
    // SetAnimation before that wins.
    EXPECT_EQ(authored->CurrentAnimationName(), "");
    Frames(1);
    EXPECT_EQ(authored->CurrentAnimationName(), "daiji");
    EXPECT_TRUE(authored->GetCurrent(0)->loop) << "with the clip's own loop flag";
    EXPECT_EQ(overridden->CurrentAnimationName(), "dianji");
}

} // namespace
