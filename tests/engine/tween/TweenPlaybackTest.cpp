/*
 * Checks the Tween class itself, without the component on top: timing, callbacks, loops, delays,
 * relative values, and what happens when a tween or its target goes away. A test makes a tween
 * through a static DO method, chains its settings, and steps the engine with Frames, which ticks
 * the tweens. Timing is counted in whole frames of 1/60 s, so 0.5 s is 30 frames and 1 s is 60. A
 * callback runs inside Engine::Step, before framesRun is raised, which is why callbacks note
 * framesRun + 1 as their frame. End values are mostly compared exactly, while values on the way
 * are compared with a tolerance.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TweenTestSupport.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"

using namespace engine;
using tweentest::ColorProbe;
using tweentest::TweenFixture;

namespace {

class TweenPlayback : public TweenFixture {};

// 0.4 s are 24 frames of 1/60 s. As a float, 0.4 is slightly larger than 24/60, so the completion
// at frame 24 also shows that rounding does not cost an extra frame.
TEST_F(TweenPlayback, OutBackScaleFromZeroReachesExactlyOneAtPointFourSecondsAndOvershootsOnTheWay) {
    SceneObject* window = Make("mainRoot");
    window->GetTransform().SetLocalScale({0, 0, 0});
    int completedAt = 0;
    auto tween = Tween::DOScale(window, Vec3{1, 1, 1}, 0.4f)->SetEase(Ease::OutBack)->OnComplete([&] {
        completedAt = framesRun + 1;
    });

    // The peak is sampled after each frame because the overshoot is over by the end, where the
    // scale is exactly 1 again.
    float peak = 0;
    for (int i = 0; i < 23; ++i) {
        Frames(1);
        peak = std::max(peak, window->GetTransform().LocalScale().x);
    }
    EXPECT_GT(peak, 1.0f);
    EXPECT_EQ(completedAt, 0) << "still running after 23 frames";
    EXPECT_TRUE(tween->IsPlaying());

    Frames(1);
    EXPECT_EQ(window->GetTransform().LocalScale(), (Vec3{1, 1, 1})) << "exactly, not nearly";
    EXPECT_EQ(completedAt, 24);
    EXPECT_FALSE(tween->IsActive()) << "killed on completion by default";
    EXPECT_EQ(Manager().Count(), 0u);
}

// Going forward for 30 frames takes x halfway to 50, so the way back is 30 frames too. After 29 of
// them one frame of movement is left, about 1.67 units, and the rewind must not have fired yet.
TEST_F(TweenPlayback, BackwardPlayReturnsToTheStartAndFiresRewindOnce) {
    SceneObject* panel = Make("panel");
    int rewinds = 0;
    auto tween =
        Tween::DOLocalMoveX(panel, 100, 1)->SetEase(Ease::Linear)->SetAutoKill(false)->OnRewind([&] { ++rewinds; });
    Frames(30);
    EXPECT_NEAR(panel->GetTransform().LocalPosition().x, 50, 1e-3);

    tween->PlayBackwards();
    Frames(29);
    EXPECT_GT(panel->GetTransform().LocalPosition().x, 0);
    EXPECT_EQ(rewinds, 0);
    Frames(1);
    EXPECT_EQ(panel->GetTransform().LocalPosition().x, 0);
    EXPECT_EQ(rewinds, 1);
    EXPECT_FALSE(tween->IsPlaying());
    EXPECT_TRUE(tween->IsActive()) << "a rewind does not kill";

    // The tween now rests at its start. Ten more frames show that resting there does not raise the
    // rewind again.
    Frames(10);
    EXPECT_EQ(rewinds, 1);

    // The tween reaches its end here and is asked for IsComplete afterwards, which is why auto
    // kill was turned off above.
    tween->PlayForward();
    Frames(60);
    EXPECT_EQ(panel->GetTransform().LocalPosition().x, 100);
    EXPECT_TRUE(tween->IsComplete());
}

TEST_F(TweenPlayback, BackwardPlayOfATweenStillAtItsStartEndsAtTheNextTick) {
    // Hiding what was never shown must still finish the hide.
    SceneObject* tip = Make("tip");
    int rewinds = 0;
    auto tween = Tween::DOScale(tip, 1.0f, 0.3f)->SetAutoKill(false)->OnRewind([&] { ++rewinds; });
    // The tween has not run a frame, so there is no way back to travel. The call only asks for
    // backward play, and the step that follows finds the tween at its start and raises the rewind.
    tween->PlayBackwards();
    EXPECT_EQ(rewinds, 0) << "callbacks run in the tween step, not inside the call";
    Frames(1);
    EXPECT_EQ(rewinds, 1);
    EXPECT_EQ(tip->GetTransform().LocalScale(), (Vec3{1, 1, 1})) << "nothing was moved";
}

TEST_F(TweenPlayback, CallbacksRunInOrderWithinTheirFrames) {
    SceneObject* node = Make("node");
    std::vector<std::string> calls;
    // Makes a callback that records the current frame number and a label, such as "2:step". The
    // list is captured by reference and the label by value, since the parameter is gone once note
    // returns.
    auto note = [&](const char* what) {
        return [&calls, this, what] { calls.push_back(std::to_string(framesRun + 1) + what); };
    };
    // The duration is two frames. Start and the first update share frame 1, and the last update,
    // the step, the completion and the kill all fall in frame 2 in that order.
    Tween::DOLocalMoveX(node, 1, 2.0f / 60)
        ->OnStart(note(":start"))
        ->OnUpdate(note(":update"))
        ->OnStepComplete(note(":step"))
        ->OnComplete(note(":complete"))
        ->OnKill(note(":kill"));
    // One frame more than the tween lives, so a callback that came after the kill would show up in
    // the list.
    Frames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:start", "1:update", "2:update", "2:step", "2:complete", "2:kill"}));
}

// The delay is 30 frames and the movement 60, so the end comes at frame 90. The node is moved to 5
// at frame 10, while the delay still runs. The start is read at frame 30 and gives 5, and the
// relative 10 then ends at 15. Reading it when the tween was made would have ended at 10.
TEST_F(TweenPlayback, DelayHoldsTheStartAndTheStartValueIsReadWhenItEnds) {
    SceneObject* node = Make("node");
    int startedAt = 0;
    int completedAt = 0;
    Tween::DOLocalMoveX(node, 10, 1)
        ->SetRelative()
        ->SetDelay(0.5f)
        ->OnStart([&] { startedAt = framesRun + 1; })
        ->OnComplete([&] { completedAt = framesRun + 1; });
    Frames(10);
    // Moved by someone else during the delay: the relative end follows.
    node->GetTransform().SetLocalPosition({5, 0, 0});
    Frames(20);
    EXPECT_EQ(startedAt, 30);
    EXPECT_EQ(node->GetTransform().LocalPosition().x, 5);
    Frames(60);
    EXPECT_EQ(completedAt, 90);
    EXPECT_EQ(node->GetTransform().LocalPosition().x, 15);
}

// Each end is the start plus the given value. The position goes from (3, 4, 0) by (10, -4, 0) to
// (13, 0, 0), the scale from 2 by 1 to 3, and the rotation from 10 by 90 to 100.
TEST_F(TweenPlayback, RelativeEndValuesAreOffsetsFromTheStart) {
    SceneObject* node = Make("node");
    node->GetTransform().SetLocalPosition({3, 4, 0});
    node->GetTransform().SetLocalScale({2, 2, 2});
    node->GetTransform().SetLocalRotation(10);
    Tween::DOLocalMove(node, Vec3{10, -4, 0}, 0.5f)->SetRelative();
    Tween::DOScale(node, 1.0f, 0.5f)->SetRelative();
    Tween::DOLocalRotate(node, 90, 0.5f)->SetRelative();
    Frames(30);
    EXPECT_EQ(node->GetTransform().LocalPosition(), (Vec3{13, 0, 0}));
    EXPECT_EQ(node->GetTransform().LocalScale(), (Vec3{3, 3, 3}));
    EXPECT_EQ(node->GetTransform().LocalRotation(), 100);
}

// One way of looping a move from 0 to 10 that takes 30 frames per loop. The frames in frameAndX
// must rise, because the test steps by the difference to the last one. The final entry must be the
// last frame of the last loop, since completion is checked right after it.
struct LoopCase {
    const char* name;
    LoopType type;
    int loops;
    std::vector<std::pair<int, float>> frameAndX; // x after that many frames
    // One for each loop, the last included, so it equals loops in these cases.
    int stepCompletes;
};

class TweenLoops : public TweenFixture, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, EachLoopRunsFromTheRightEnd) {
    const LoopCase& c = GetParam();
    SceneObject* node = Make("node");
    int steps = 0;
    int completes = 0;
    auto tween = Tween::DOLocalMoveX(node, 10, 0.5f)
                     ->SetEase(Ease::Linear)
                     ->SetLoops(c.loops, c.type)
                     ->OnStepComplete([&] { ++steps; })
                     ->OnComplete([&] { ++completes; });
    for (auto [frameNumber, x] : c.frameAndX) {
        // The table holds frame numbers counted from the start of the test, so only the frames
        // still missing are run.
        Frames(frameNumber - framesRun);
        EXPECT_NEAR(node->GetTransform().LocalPosition().x, x, 1e-3) << "after frame " << frameNumber;
    }
    EXPECT_EQ(steps, c.stepCompletes);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(tween->IsActive());
}

// At frame 45 the second loop is half done, which tells the kinds apart. Yoyo runs it from 10 back
// to 0 and Restart from 0 to 10, so both are at 5, but at frame 60 Yoyo is at 0 and Restart at 10.
// Incremental adds each loop to the last, so its second loop runs from 10 to 20 and is at 15, and
// three loops end at 30.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TweenLoops,
    ::testing::Values(LoopCase{"Yoyo", LoopType::Yoyo, 3, {{15, 5}, {30, 10}, {45, 5}, {60, 0}, {75, 5}, {90, 10}}, 3},
                      LoopCase{"Restart", LoopType::Restart, 2, {{15, 5}, {45, 5}, {60, 10}}, 2},
                      LoopCase{"Incremental", LoopType::Incremental, 3, {{15, 5}, {45, 15}, {75, 25}, {90, 30}}, 3}),
    [](const ::testing::TestParamInfo<LoopCase>& paramInfo) { return std::string(paramInfo.param.name); });

// A loop count of -1 has no end to jump to, so Complete leaves the tween playing, and Kill(true)
// ends it without raising the completion.
TEST_F(TweenPlayback, InfiniteLoopsNeverCompleteAndIgnoreComplete) {
    SceneObject* node = Make("node");
    int completes = 0;
    auto tween = Tween::DOLocalRotate(node, 360, 0.5f)->SetLoops(-1)->OnComplete([&] { ++completes; });
    // 610 frames are 20 loops of 30 and 10 frames more. The extra frames keep the loop count away
    // from the edge between two loops.
    Frames(610);
    EXPECT_TRUE(tween->IsPlaying());
    EXPECT_EQ(tween->CompletedLoops(), 20);
    tween->Complete();
    EXPECT_TRUE(tween->IsPlaying());
    EXPECT_EQ(completes, 0);
    tween->Kill(true);
    EXPECT_FALSE(tween->IsActive());
    EXPECT_EQ(completes, 0);
}

TEST_F(TweenPlayback, RestartReplaysFromTheStartValuesWithItsDelay) {
    SceneObject* node = Make("node");
    int starts = 0;
    auto tween =
        Tween::DOLocalMoveX(node, 10, 0.5f)->SetEase(Ease::Linear)->SetDelay(0.25f)->SetAutoKill(false)->OnStart([&] {
            ++starts;
        });
    // Delay and movement take 15 + 30 = 45 frames, so after 60 the tween is done.
    Frames(60);
    ASSERT_TRUE(tween->IsComplete());
    // Moves the node off the path, so that the restart has to put it back to the captured 0 and
    // cannot merely go on from here.
    node->GetTransform().SetLocalPosition({-7, 0, 0});

    tween->Restart();
    EXPECT_EQ(node->GetTransform().LocalPosition().x, 0) << "back to the captured start at once";
    Frames(15);
    EXPECT_EQ(node->GetTransform().LocalPosition().x, 0) << "waiting out the delay again";
    // The delay is used up, and 15 of the 30 frames of movement give half of 10.
    Frames(15);
    EXPECT_NEAR(node->GetTransform().LocalPosition().x, 5, 1e-3);
    EXPECT_EQ(starts, 2);
}

// The 100 paused frames are longer than the whole tween. If paused time were counted, x would not
// be at 5 after them, and the 30 frames after Play would not be just what is needed to reach 10.
TEST_F(TweenPlayback, PauseHoldsAndPlayResumes) {
    SceneObject* node = Make("node");
    auto tween = Tween::DOLocalMoveX(node, 10, 1)->SetEase(Ease::Linear);
    Frames(30);
    tween->Pause();
    Frames(100);
    EXPECT_NEAR(node->GetTransform().LocalPosition().x, 5, 1e-3);
    EXPECT_FALSE(tween->IsPlaying());
    tween->Play();
    Frames(30);
    EXPECT_EQ(node->GetTransform().LocalPosition().x, 10);
}

// Steers the tween with direct calls. There is a single run of frames in the middle, so the other
// values are those that the calls themselves set.
TEST_F(TweenPlayback, CompleteRewindGotoAndKillWithCompletion) {
    SceneObject* node = Make("node");
    std::vector<std::string> calls;
    auto tween = Tween::DOLocalMoveX(node, 10, 1)
                     ->SetEase(Ease::Linear)
                     ->SetAutoKill(false)
                     ->OnComplete([&] { calls.push_back("complete"); })
                     ->OnRewind([&] { calls.push_back("rewind"); })
                     ->OnKill([&] { calls.push_back("kill"); });

    tween->Goto(0.25f);
    EXPECT_NEAR(node->GetTransform().LocalPosition().x, 2.5f, 1e-4);
    EXPECT_FALSE(tween->IsPlaying()) << "Goto pauses unless asked to play";
    EXPECT_FLOAT_EQ(tween->Elapsed(), 0.25f);

    tween->Complete();
    EXPECT_EQ(node->GetTransform().LocalPosition().x, 10);
    tween->Complete();
    // No frame has run since Complete, so the callback was raised inside the call. PlayBackwards
    // differs: its rewind waits for the next tween step.
    EXPECT_EQ(calls, (std::vector<std::string>{"complete"})) << "completing twice completes once";

    tween->Rewind();
    EXPECT_EQ(node->GetTransform().LocalPosition().x, 0);
    EXPECT_FALSE(tween->IsPlaying());

    tween->Play();
    // Six of 60 frames, so the tween is still on its way and Kill(true) has something to complete.
    // The completion has to come before the kill in the list.
    Frames(6);
    tween->Kill(true);
    EXPECT_EQ(node->GetTransform().LocalPosition().x, 10);
    EXPECT_EQ(calls, (std::vector<std::string>{"complete", "rewind", "complete", "kill"}));
}

// Callers may hold a tween long after it was killed. Each call made after Kill must be without
// effect, and the setters must still return something to chain on. The five frames then show that
// neither Restart nor Goto brought it back to life.
TEST_F(TweenPlayback, AKilledTweenStaysSafeToUse) {
    SceneObject* node = Make("node");
    auto tween = Tween::DOLocalMoveX(node, 10, 1);
    tween->Kill();
    tween->Restart();
    tween->PlayBackwards();
    tween->Complete();
    tween->Goto(0.5f);
    tween->SetEase(Ease::OutBack)->SetLoops(3)->OnComplete([] {});
    Frames(5);
    EXPECT_FALSE(tween->IsActive());
    EXPECT_FALSE(tween->IsPlaying());
    EXPECT_EQ(node->GetTransform().LocalPosition().x, 0);
}

TEST_F(TweenPlayback, ATweenWhoseTargetWasDestroyedDiesQuietly) {
    SceneObject* gone = Make("gone");
    SceneObject* kept = Make("kept");
    auto* graphic = Make("graphic")->AddComponent<ColorProbe>();
    Handle<SceneObject> goneHandle(gone);
    int callbacks = 0;
    // Shared by the tweens whose targets go away. After two frames only the update callback of the
    // first has used it, so any later step of the count by more than one would be a completion or
    // kill that should have stayed silent.
    auto count = [&] { ++callbacks; };
    auto onGone = Tween::DOScale(gone, 2.0f, 1)->OnComplete(count)->OnKill(count)->OnUpdate(count);
    auto onKept = Tween::DOScale(kept, 2.0f, 1);
    auto onGraphic = Tween::DOFade(graphic, 0, 1)->OnComplete(count)->OnKill(count);
    Frames(2);
    int before = callbacks;

    engine.GetScene().Destroy(gone); // deferred to the end of this frame
    engine.GetScene().DestroyImmediate(graphic->GetGameObject());
    // The graphic is already gone when this frame ticks, so its tween ends here. The other object
    // is freed only at the end of the frame, so its tween still updates once and ends in the next
    // frame.
    Frames(1);
    EXPECT_FALSE(onGraphic->IsActive());
    Frames(1);
    EXPECT_FALSE(onGone->IsActive());
    EXPECT_EQ(callbacks, before + 1) << "only the update of the frame before the object was freed";
    EXPECT_TRUE(onKept->IsPlaying());
    // The tween on the kept object is the one left. The dead ones have to leave the manager as
    // well as turn inactive.
    EXPECT_EQ(Manager().Count(), 1u);

    // Made on something already gone: no crash, nothing runs.
    auto late = Tween::DOScale(goneHandle, 1.0f, 1)->OnUpdate(count);
    Frames(1);
    EXPECT_FALSE(late->IsActive());
    EXPECT_EQ(callbacks, before + 1);
}

// A component may be given as the target, by pointer or by handle. The movement goes to the
// transform of the object that holds it, but the tween's life follows the component: here the
// holder lives on and both tweens end.
TEST_F(TweenPlayback, AComponentTargetAnimatesItsObjectAndDiesWithTheComponent) {
    SceneObject* holder = Make("holder");
    auto* part = holder->AddComponent<ColorProbe>();
    auto byPointer = Tween::DOLocalMoveX(part, 10, 1)->SetEase(Ease::Linear);
    auto byHandle = Tween::DOScale(Handle<ColorProbe>(part), 3.0f, 1);
    Frames(30);
    EXPECT_NEAR(holder->GetTransform().LocalPosition().x, 5, 1e-3);
    engine.GetScene().DestroyImmediate(part);
    Frames(1);
    EXPECT_FALSE(byPointer->IsActive());
    EXPECT_FALSE(byHandle->IsActive());
    EXPECT_NEAR(holder->GetTransform().LocalPosition().x, 5, 1e-3) << "the object stays where it was";
}

TEST_F(TweenPlayback, ALinkedOwnerTakesItsTweenWithIt) {
    SceneObject* owner = Make("owner");
    float value = 0;
    // DOValue with a plain setter has no scene object to watch, so its life would not depend on
    // any object. SetLink ties it to the owner. This matters whenever the setter writes to
    // something that goes away with that owner.
    auto tween = Tween::DOValue(0, 1, 1, [&](float v) { value = v; })->SetLink(owner);
    Frames(3);
    // Three of 60 frames, so the value would go on growing if the tween outlived its owner.
    float seen = value;
    engine.GetScene().DestroyImmediate(owner);
    Frames(3);
    EXPECT_FALSE(tween->IsActive());
    EXPECT_EQ(value, seen);
}

TEST_F(TweenPlayback, KillingDuringUpdateStopsAtOnceAndLeavesTheOthersRunning) {
    SceneObject* a = Make("a");
    SceneObject* b = Make("b");
    SceneObject* c = Make("c");
    int updates = 0;
    int completes = 0;
    int kills = 0;
    std::shared_ptr<Tween> self;
    // Declared ahead of the callback that captures it by reference, and assigned below before the
    // first frame runs. The callback uses it only at its third update, so it is not null by then.
    std::shared_ptr<Tweener> later;
    self = Tween::DOLocalMoveX(a, 10, 1)
               ->OnUpdate([&] {
                   if (++updates == 3) {
                       later->Kill(); // ticked after this one in the same frame
                       self->Kill();
                       self.reset(); // the last outside reference goes while it runs
                   }
               })
               ->OnComplete([&] { ++completes; })
               ->OnKill([&] { ++kills; });
    later = Tween::DOLocalMoveX(b, 10, 1);
    auto other = Tween::DOLocalMoveX(c, 10, 1);
    // The third update kills both tweens in the middle of the tick. The positions are read after
    // this frame and must be the same 60 frames later.
    Frames(3);
    float bAtKill = b->GetTransform().LocalPosition().x;
    float aAtKill = a->GetTransform().LocalPosition().x;
    Frames(60);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(completes, 0);
    // Only the first tween has OnKill, so one call is expected. It must arrive even though the
    // last outside reference was dropped during the update.
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(a->GetTransform().LocalPosition().x, aAtKill);
    EXPECT_EQ(b->GetTransform().LocalPosition().x, bAtKill);
    EXPECT_EQ(c->GetTransform().LocalPosition().x, 10) << "the rest of the tick went on";
}

// The first tween lasts a single frame, so its completion makes the second in the middle of that
// frame's tick. The second must not be ticked in the same pass: its elapsed time is still 0 after
// frame 1. At 60 units in 1 s it then moves by 1 in frame 2.
TEST_F(TweenPlayback, TweensMadeDuringTheTickStartNextFrame) {
    SceneObject* a = Make("a");
    SceneObject* b = Make("b");
    std::shared_ptr<Tweener> second;
    Tween::DOLocalMoveX(a, 1, 1.0f / 60)->OnComplete([&] {
        second = Tween::DOLocalMoveX(b, 60, 1)->SetEase(Ease::Linear);
    });
    Frames(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(b->GetTransform().LocalPosition().x, 0);
    EXPECT_EQ(second->Elapsed(), 0);
    Frames(1);
    EXPECT_NEAR(b->GetTransform().LocalPosition().x, 1, 1e-4);
}

// At half speed 60 frames bring 0.5 s of scaled time, so x is at 5 of 10, while SetUpdate(true)
// makes the other tween take the full second and finish. At time scale 0 the first one gets no
// time at all and stays at 5.
TEST_F(TweenPlayback, ScaledTimeDrivesTweensUnlessTheyAskForUnscaled) {
    SceneObject* scaled = Make("scaled");
    SceneObject* unscaled = Make("unscaled");
    Tween::DOLocalMoveX(scaled, 10, 1)->SetEase(Ease::Linear);
    Tween::DOLocalMoveX(unscaled, 10, 1)->SetEase(Ease::Linear)->SetUpdate(true);
    Time::SetTimeScale(0.5);
    Frames(60);
    EXPECT_NEAR(scaled->GetTransform().LocalPosition().x, 5, 1e-3);
    EXPECT_EQ(unscaled->GetTransform().LocalPosition().x, 10);
    Time::SetTimeScale(0);
    Frames(60);
    EXPECT_NEAR(scaled->GetTransform().LocalPosition().x, 5, 1e-3) << "a paused game holds its tweens";
}

TEST_F(TweenPlayback, ShortcutsDriveTheirProperty) {
    // The parent is moved and turned so that world and local values differ. With a plain parent, a
    // DOMove or DORotate that wrote local values would pass unnoticed.
    SceneObject* parent = Make("parent");
    parent->GetTransform().SetLocalPosition({100, 0, 0});
    parent->GetTransform().SetLocalRotation(30);
    SceneObject* child = Make("child", parent);
    SceneObject* button = Make("button");
    button->GetTransform().SetAnchoredPosition({0, 0});
    auto* graphic = Make("graphic")->AddComponent<ColorProbe>();
    auto* tinted = Make("tinted")->AddComponent<ColorProbe>();
    float value = 2;

    Tween::DOMove(child, Vec3{100, 50, 0}, 0.5f);
    Tween::DORotate(child, 90, 0.5f);
    Tween::DOAnchorPos(button, Vec2{-40, 25}, 0.5f);
    Tween::DOFade(graphic, 0.25f, 0.5f);
    Tween::DOColor(tinted, Color{1, 0, 0, 0.5f}, 0.5f);
    Tween::DOValue([&] { return value; }, [&](float v) { value = v; }, 8, 0.5f);
    // All six tweens last 30 frames, so one run ends them together. The world values are checked
    // with a tolerance because they pass through the parent's transform; the values written
    // directly are compared exactly.
    Frames(30);

    Vec3 world = child->GetTransform().Position();
    EXPECT_NEAR(world.x, 100, 1e-3);
    EXPECT_NEAR(world.y, 50, 1e-3);
    EXPECT_NEAR(child->GetTransform().Rotation(), 90, 1e-3);
    // The world rotation of 90 less the parent's 30.
    EXPECT_NEAR(child->GetTransform().LocalRotation(), 60, 1e-3) << "world rotation under a turned parent";
    EXPECT_EQ(button->GetTransform().AnchoredPosition(), (Vec2{-40, 25}));
    EXPECT_EQ(graphic->color, (Color{1, 1, 1, 0.25f})) << "fade leaves the colour alone";
    EXPECT_EQ(tinted->color, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(value, 8);
}

// From without a value swaps the ends: the given 0 becomes the start and the current scale of 1
// the end. From with a value sets only the start and keeps the given end, so x runs from 4 to 10.
// Either way the target jumps to the start in the call, so no frame shows it at the old value.
TEST_F(TweenPlayback, FromPlaysTowardsTheCurrentValue) {
    SceneObject* node = Make("node");
    node->GetTransform().SetLocalScale({1, 1, 1});
    auto tween = Tween::DOScale(node, 0.0f, 0.5f)->From();
    EXPECT_EQ(node->GetTransform().LocalScale(), (Vec3{0, 0, 0})) << "jumps to the given end now";
    Frames(30);
    EXPECT_EQ(node->GetTransform().LocalScale(), (Vec3{1, 1, 1}));

    SceneObject* other = Make("other");
    Tween::DOLocalMoveX(other, 10, 0.5f)->From(4.0f);
    EXPECT_EQ(other->GetTransform().LocalPosition().x, 4);
    Frames(30);
    EXPECT_EQ(other->GetTransform().LocalPosition().x, 10);
}

TEST_F(TweenPlayback, KillTweensOfStopsOnlyThatTargetsTweens) {
    SceneObject* a = Make("a");
    SceneObject* b = Make("b");
    auto onA = Tween::DOScale(a, 2.0f, 1);
    auto alsoOnA = Tween::DOLocalMoveX(a, 2, 1);
    auto onB = Tween::DOScale(b, 2.0f, 1);
    // The return value is the number of tweens killed. With true they are completed first, which
    // is why the scale is 2 although no frame has run.
    EXPECT_EQ(Tween::KillTweensOf(a, true), 2);
    EXPECT_EQ(a->GetTransform().LocalScale(), (Vec3{2, 2, 2})) << "completed first when asked";
    EXPECT_FALSE(onA->IsActive());
    EXPECT_FALSE(alsoOnA->IsActive());
    EXPECT_TRUE(onB->IsActive());
}

// A plain TEST, because TweenFixture would hold an engine of its own for the whole test, while
// here two engines have to live one after the other.
TEST(TweenManagerPerEngine, EachEngineStartsWithItsOwnEmptyManager) {
    Log::SetEchoToStderr(false);
    // Declared outside both blocks so that the tween outlives the engine, the scene and the target
    // it was made with.
    std::shared_ptr<Tweener> fromFirst;
    TweenManager* first = nullptr;
    {
        Engine engine;
        SceneObject* node = engine.GetScene().CreateObject("node");
        first = TweenManager::Current();
        fromFirst = Tween::DOScale(node, 2.0f, 1);
        engine.Step(tweentest::frame);
        EXPECT_EQ(first->Count(), 1u);
    }
    // The manager goes away with its engine, so Current gives null in between. The pointer in
    // first must not be used from here on.
    EXPECT_EQ(TweenManager::Current(), nullptr);
    {
        Engine engine;
        TweenManager* second = TweenManager::Current();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->Count(), 0u) << "nothing carried over from the last engine";
        EXPECT_EQ(TweenManager::Current(), second) << "made once per engine";
        engine.Step(tweentest::frame);
    }
    // The first engine's scene is gone; the handle must still be safe.
    fromFirst->Restart();
    fromFirst->Kill();
    EXPECT_FALSE(fromFirst->IsActive());
    Log::SetEchoToStderr(true);
}

} // namespace
