/*
 * Plays tween sequences frame by frame and checks when steps end, where the values stand and which
 * steps a sequence accepts. The tests build a sequence from tweens on scene objects, advance it
 * with Frames, then compare positions, callback counts or noted frame numbers. Expected numbers
 * take 60 frames to the second, so a step of 0.5 s lasts 30 frames. Inside a callback the current
 * frame is not yet in framesRun, which is why frame notes add 1.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TweenTestSupport.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"

using namespace engine;
using tweentest::TweenFixture;

namespace {

// Collects in completedAt the frame on which a named tween or callback fired. A name that fires
// again overwrites its earlier frame, and one that has not fired has no entry.
class SequenceTiming : public TweenFixture {
protected:
    // Notes the frame on which `name` completed.
    template <class T>
    std::shared_ptr<T> Noted(const std::string& name, std::shared_ptr<T> tween) {
        tween->OnComplete([this, name] { completedAt[name] = framesRun + 1; });
        return tween;
    }
    // The same note for a callback step, which has no tween to hang OnComplete on.
    TweenCallback NoteCall(const std::string& name) {
        return [this, name] { completedAt[name] = framesRun + 1; };
    }
    std::map<std::string, int> completedAt;
};

TEST_F(SequenceTiming, AppendedJoinedAndInsertedStepsEndWhenTheyShould) {
    // A floating label: up and grow together, hold, on up and shrink together.
    SceneObject* label = Make("label");
    label->GetTransform().SetPosition({0, 100, 0});
    label->GetTransform().SetLocalScale({0, 0, 0});
    SceneObject* marker = Make("marker");

    // On the timeline, rise runs from 0 to 0.5 s with grow beside it until 0.2, the hold lasts to
    // 0.8, and rise again and shrink run from 0.8 to 1.3. Join starts a step together with the one
    // appended before it. Insert takes a time from the start of the sequence, here 0.1 to 0.3, so
    // it does not move the end.
    auto sequence = Noted("sequence", Tween::Sequence());
    sequence->Append(Noted("rise", Tween::DOMoveY(label, 160, 0.5f)))
        ->Join(Noted("grow", Tween::DOScale(label, 1.0f, 0.2f)))
        ->AppendCallback(NoteCall("callback after rise"))
        ->AppendInterval(0.3f)
        ->Append(Noted("rise again", Tween::DOMoveY(label, 220, 0.5f)))
        ->Join(Noted("shrink", Tween::DOScale(label, 0.0f, 0.5f)))
        ->Insert(0.1f, Noted("inserted", Tween::DOLocalMoveX(marker, 5, 0.2f)))
        ->InsertCallback(0, NoteCall("callback at start"))
        ->AppendCallback(NoteCall("callback at end"));
    EXPECT_FLOAT_EQ(sequence->Duration(), 1.3f);

    struct Expected {
        const char* step;
        int frame;
    };
    // A frame is the end time times 60: inserted ends at (0.1 + 0.2) * 60 = 18 and rise again at
    // (0.8 + 0.5) * 60 = 78. The callback at time 0 fires during the first frame, so its number is
    // 1.
    const Expected table[] = {
        {"callback at start", 1},
        {"grow", 12},
        {"inserted", 18},
        {"rise", 30},
        {"callback after rise", 30},
        {"rise again", 78},
        {"shrink", 78},
        {"callback at end", 78},
        {"sequence", 78},
    };

    Frames(30);
    EXPECT_EQ(label->GetTransform().Position().y, 160);
    // 30 + 18 = 48 frames are 0.8 s, exactly the end of the interval; the next frame is the first
    // to move the label again.
    Frames(18);
    EXPECT_EQ(label->GetTransform().Position().y, 160) << "held through the interval";
    Frames(1);
    float afterHold = label->GetTransform().Position().y;
    EXPECT_GT(afterHold, 160) << "the next step starts where the one before ended";
    EXPECT_LT(afterHold, 170);
    Frames(40);

    for (const auto& e : table) {
        // operator[] inserts 0 for a missing name, so a step that never fired fails here. The size
        // check below then catches names that are not in the table.
        EXPECT_EQ(completedAt[e.step], e.frame) << e.step;
    }
    EXPECT_EQ(completedAt.size(), std::size(table));
    EXPECT_EQ(label->GetTransform().Position().y, 220);
    EXPECT_EQ(label->GetTransform().LocalScale(), (Vec3{0, 0, 0}));
    EXPECT_FALSE(sequence->IsActive());
}

class SequenceLoops : public TweenFixture {
protected:
    // Moves x to 10 in the first half second and y to 10 in the second. Linear easing lets the
    // tests work out a position from the frame number.
    std::shared_ptr<Sequence> Corner(SceneObject* node) {
        return Tween::Sequence()
            ->Append(Tween::DOLocalMoveX(node, 10, 0.5f)->SetEase(Ease::Linear))
            ->Append(Tween::DOLocalMoveY(node, 10, 0.5f)->SetEase(Ease::Linear));
    }
    Vec3 At(SceneObject* node) { return node->GetTransform().LocalPosition(); }
};

TEST_F(SequenceLoops, YoyoPlaysTheStepsBackInReverse) {
    SceneObject* node = Make("node");
    int completes = 0;
    // Two yoyo loops are one pass out and one back, 60 frames each, and count as a single
    // completion at frame 120. Frame 75 is 15 frames into the way back: y has fallen from 10 to 5
    // and x has not moved yet.
    auto sequence = Corner(node)->SetLoops(2, LoopType::Yoyo)->OnComplete([&] { ++completes; });
    const std::pair<int, Vec3> table[] = {
        {15, {5, 0, 0}},  {30, {10, 0, 0}}, {60, {10, 10, 0}}, {75, {10, 5, 0}},
        {90, {10, 0, 0}}, {105, {5, 0, 0}}, {120, {0, 0, 0}},
    };
    for (auto [frameNumber, expected] : table) {
        // The table holds absolute frame numbers in rising order, so this runs just the frames
        // still missing.
        Frames(frameNumber - framesRun);
        EXPECT_NEAR(At(node).x, expected.x, 1e-3) << "frame " << frameNumber;
        EXPECT_NEAR(At(node).y, expected.y, 1e-3) << "frame " << frameNumber;
    }
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(sequence->IsActive());
}

TEST_F(SequenceLoops, RestartRunsEveryStepAgainFromItsStart) {
    SceneObject* node = Make("node");
    auto first = Tween::DOLocalMoveX(node, 10, 0.5f)->SetEase(Ease::Linear);
    int firstStarts = 0;
    int firstCompletes = 0;
    int loopsDone = 0;
    int atStart = 0;
    first->OnStart([&] { ++firstStarts; })->OnComplete([&] { ++firstCompletes; });
    auto sequence = Tween::Sequence()
                        ->InsertCallback(0, [&] { ++atStart; })
                        ->Append(first)
                        ->Append(Tween::DOLocalMoveY(node, 10, 0.5f)->SetEase(Ease::Linear))
                        ->SetLoops(3, LoopType::Restart)
                        ->OnStepComplete([&] { ++loopsDone; });
    // A loop lasts 60 frames, so this stops 15 frames into the second one. y must already be back
    // at its start although its step has not begun again.
    Frames(75);
    EXPECT_NEAR(At(node).x, 5, 1e-3) << "second loop, back in its first step";
    EXPECT_NEAR(At(node).y, 0, 1e-3);
    Frames(105);
    EXPECT_EQ(At(node), (Vec3{10, 10, 0}));
    // A step's own callbacks fire again in each loop: 75 + 105 = 180 frames make three loops.
    EXPECT_EQ(firstStarts, 3);
    EXPECT_EQ(firstCompletes, 3);
    EXPECT_EQ(loopsDone, 3);
    EXPECT_EQ(atStart, 3);
}

TEST_F(SequenceLoops, BackwardPlayUnwindsTheStepsAndFiresRewind) {
    SceneObject* node = Make("node");
    // Starting away from the origin shows that a rewind returns to where the steps began, not to
    // zero.
    node->GetTransform().SetLocalPosition({-5, -5, 0});
    int rewinds = 0;
    // Auto-kill is off because the sequence is used again after it completes, first backwards and
    // then through Restart.
    auto sequence = Tween::Sequence()
                        ->Append(Tween::DOLocalMoveX(node, 10, 0.5f)->SetEase(Ease::Linear))
                        ->Append(Tween::DOLocalMoveY(node, 10, 0.5f)->SetEase(Ease::Linear))
                        ->SetAutoKill(false)
                        ->OnRewind([&] { ++rewinds; });
    Frames(60);
    ASSERT_TRUE(sequence->IsComplete());
    sequence->PlayBackwards();
    // Half of the way back undoes the y step alone; OnRewind waits until the very start is
    // reached.
    Frames(30);
    EXPECT_NEAR(At(node).x, 10, 1e-3);
    EXPECT_NEAR(At(node).y, -5, 1e-3);
    EXPECT_EQ(rewinds, 0);
    Frames(30);
    EXPECT_EQ(At(node), (Vec3{-5, -5, 0}));
    EXPECT_EQ(rewinds, 1);
    EXPECT_FALSE(sequence->IsPlaying());

    sequence->Restart();
    Frames(60);
    EXPECT_EQ(At(node), (Vec3{10, 10, 0})) << "replays after the rewind";
}

TEST_F(SequenceLoops, BackwardPlayThroughStepsOnOneValueLeavesTheEarlierStepInCharge) {
    SceneObject* node = Make("node");
    // Lengths chosen so a frame crosses the join between the steps.
    auto sequence = Tween::Sequence()
                        ->Append(Tween::DOLocalMoveX(node, 10, 0.51f)->SetEase(Ease::Linear))
                        ->Append(Tween::DOLocalMoveX(node, 20, 0.49f)->SetEase(Ease::Linear))
                        ->SetAutoKill(false);
    // The join at 0.51 s is 30.6 frames in, so it falls inside a frame in both directions.
    Frames(60);
    ASSERT_EQ(At(node).x, 20);
    sequence->PlayBackwards();
    // From 1.0 s back to 0.5 s, which is 0.01 s before the join: the earlier step is at 10 * 0.5 /
    // 0.51, about 9.8.
    Frames(30);
    // The later step goes back to its start and must not overwrite the earlier one.
    EXPECT_NEAR(At(node).x, 10 * 0.5f / 0.51f, 1e-3);
    Frames(15);
    EXPECT_NEAR(At(node).x, 10 * 0.25f / 0.51f, 1e-3);
    sequence->PlayForward();
    // From 0.25 s forward to 0.75 s, which is 0.24 s into the later step. That step must count
    // from 10, giving about 14.9.
    Frames(30);
    EXPECT_NEAR(At(node).x, 10 + 10 * 0.24f / 0.49f, 1e-3) << "the later step starts again from where it began";
}

TEST_F(SequenceLoops, NestedSequencesKeepTheirPlaceOnTheTimeline) {
    SceneObject* node = Make("node");
    int innerDone = 0;
    auto inner = Corner(node)->OnComplete([&] { innerDone = framesRun + 1; });
    int outerDone = 0;
    // The returned pointer is dropped and the sequence still plays, so a caller need not keep it.
    // The inner second starts after the 0.5 s interval, so both sequences end at 1.5 s, frame 90.
    Tween::Sequence()->AppendInterval(0.5f)->Append(inner)->OnComplete([&] { outerDone = framesRun + 1; });
    Frames(30);
    EXPECT_EQ(At(node), (Vec3{0, 0, 0}));
    Frames(30);
    EXPECT_EQ(At(node).x, 10);
    Frames(30);
    EXPECT_EQ(At(node), (Vec3{10, 10, 0}));
    EXPECT_EQ(innerDone, 90);
    EXPECT_EQ(outerDone, 90);
}

class SequenceOwnership : public TweenFixture {};

TEST_F(SequenceOwnership, AStepWhoseTargetIsGoneKillsTheSequenceQuietly) {
    SceneObject* stays = Make("stays");
    SceneObject* goes = Make("goes");
    int callbacks = 0;
    auto sequence = Tween::Sequence()
                        ->Append(Tween::DOLocalMoveX(stays, 10, 0.5f))
                        ->Append(Tween::DOLocalMoveX(goes, 10, 0.5f))
                        ->AppendCallback([&] { ++callbacks; })
                        ->OnComplete([&] { ++callbacks; })
                        ->OnKill([&] { ++callbacks; });
    Frames(10);
    // At frame 10 the first step is still running and the one on `goes` has not begun. The
    // sequence ends before the first step does, so `stays` never arrives at 10, and not even
    // OnKill is called.
    engine.GetScene().DestroyImmediate(goes);
    Frames(60);
    EXPECT_FALSE(sequence->IsActive());
    EXPECT_EQ(callbacks, 0);
    EXPECT_LT(stays->GetTransform().LocalPosition().x, 10);
    EXPECT_EQ(Manager().Count(), 0u);
}

TEST_F(SequenceOwnership, ChildrenBelongToTheirSequence) {
    SceneObject* node = Make("node");
    auto child = Tween::DOLocalMoveX(node, 10, 0.5f);
    auto sequence = Tween::Sequence()->Append(child);
    EXPECT_TRUE(child->IsNested());
    EXPECT_EQ(Manager().Count(), 1u) << "only the sequence is ticked by the manager";

    child->Kill(); // ignored: the sequence drives it
    child->Pause();
    // 30 frames are the full length of the step, so a Kill or Pause that took effect would leave x
    // short of 10.
    Frames(30);
    EXPECT_EQ(node->GetTransform().LocalPosition().x, 10);

    auto second = Tween::DOLocalMoveY(node, 10, 0.5f);
    auto other = Tween::Sequence()->Append(second);
    other->Kill();
    EXPECT_FALSE(second->IsActive()) << "killing a sequence kills its steps";
}

TEST_F(SequenceOwnership, StepsThatCannotJoinAreRefusedWithAWarning) {
    SceneObject* node = Make("node");
    auto started = Tween::DOLocalMoveX(node, 10, 1);
    // One frame is enough to start the tween, and a started tween can no longer become a step.
    Frames(1);
    auto sequence = Tween::Sequence()->Append(started);
    EXPECT_EQ(sequence->StepCount(), 0u);
    EXPECT_TRUE(Warned("has already started"));

    auto taken = Tween::DOLocalMoveY(node, 10, 1);
    auto owner = Tween::Sequence()->Append(taken);
    sequence->Append(taken);
    EXPECT_EQ(sequence->StepCount(), 0u);
    EXPECT_TRUE(Warned("already in a sequence"));

    // Appending a sequence to itself is refused, so its step count stays at 1, from `taken`.
    owner->Append(owner);
    sequence->Append(owner);
    EXPECT_EQ(owner->StepCount(), 1u);
    EXPECT_EQ(sequence->StepCount(), 1u) << "a sequence can hold another";
    // Once `owner` is a step of `sequence`, its own timeline can no longer be extended.
    owner->AppendInterval(1);
    EXPECT_TRUE(Warned("inside another"));
    Frames(1);
    sequence->AppendInterval(1);
    // The 1.0 is the length of `taken`, which arrives by way of `owner`; neither of the two
    // refused intervals is in it.
    EXPECT_FLOAT_EQ(sequence->Duration(), 1.0f) << "no change once started";
    EXPECT_TRUE(Warned("already started"));
}

} // namespace
