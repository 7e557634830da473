/*
 * Tests picture animation, pointer triggers and dragging, a label that follows a target, and a
 * pool of shared surface descriptions. The animation tests put four named pictures on an image,
 * step the engine and read back the name on display. The trigger tests send pointer events to a
 * control that also carries a button, and step the engine between them to let time pass. A
 * trigger's decision depends on both, so events and steps must keep the order in which they are
 * written.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UiTestSupport.h"
#include "game/common/runtime/DragWithConstantY.h"
#include "game/common/runtime/EmptyVisual.h"
#include "game/common/runtime/FrameAnimation.h"
#include "game/common/runtime/InputTriggers.h"
#include "game/common/runtime/SurfacePool.h"
#include "game/common/runtime/WorldPosTracker.h"

using engine::SceneObject;
using engine::Vec2;
using KestinCommon::FrameAnimation;
using KestinCommon::ImageFrameAnimation;

namespace {

// An opaque white square with four bytes a pixel, so size 8 gives 256 bytes. The path serves as
// the picture's name in the checks, and the size tells pictures apart when the image takes their
// extent.
std::shared_ptr<const engine::Picture> Pic(const std::string& path, int size = 8) {
    auto p = std::make_shared<engine::Picture>();
    p->path = path;
    p->width = size;
    p->height = size;
    p->pixels.assign(static_cast<std::size_t>(size * size * 4), 255);
    return p;
}

class FrameAnimationTest : public uitest::UiWorld {
protected:
    // Four pictures "0".."3" on an image, `configure` run before its first frame.
    template <class F>
    ImageFrameAnimation* Make(F configure) {
        // Replaces the fixture's image, so Shown reads the animation made last.
        image = AddImage("anim", {0, 0}, {50, 50});
        auto* anim = image->GetGameObject()->AddComponent<ImageFrameAnimation>();
        // The sizes run from 8 to 11, so picture "2" is 10 by 10, which the native size check
        // relies on.
        for (int i = 0; i < 4; ++i) anim->PictureFrames.push_back(Pic(std::to_string(i), 8 + i));
        // Runs before the engine steps, so AutoPlay and the offsets are in place when the
        // component has its first frame.
        configure(*anim);
        return anim;
    }
    // What the image shows after each of `ticks` frames of `dt` seconds.
    std::vector<std::string> Shown(int ticks, double dt) {
        std::vector<std::string> out;
        for (int i = 0; i < ticks; ++i) {
            engine.Step(dt);
            // A dash means that the image has no picture yet, as is the case until the animation
            // makes its first step.
            out.push_back(image->GetPicture() ? image->GetPicture()->path : "-");
        }
        return out;
    }
    engine::Image* image = nullptr;
};

TEST_F(FrameAnimationTest, PlaysTheFramesOnTheImage) {
    struct Case {
        const char* what;
        bool loop;
        bool forward;
        int offset;
        int ticks;
        std::vector<std::string> shown;
    };
    // FPS 5 and ticks of 0.25 s: one step a tick; the picture on display
    // before the first step ("-") stands for frame 0.
    const Case cases[] = {
        {"forward, once: stops on the last", false, true, 0, 5, {"1", "2", "3", "3", "3"}},
        {"looping with offset 2", true, true, 2, 4, {"3", "0", "1", "2"}},
        {"a negative offset wraps", true, true, -1, 4, {"0", "1", "2", "3"}},
        {"an offset past the count wraps", true, true, 9, 3, {"2", "3", "0"}},
        {"backwards, looping", true, false, 0, 4, {"3", "2", "1", "0"}},
        {"backwards, once: stops at once", false, false, 0, 2, {"-", "-"}},
    };
    // The offset is added to the frame and the sum wraps at 4. With offset 2 the first step shows
    // 1 + 2 = 3, then 0, 1, 2. Offset -1 starts at 1 - 1 = 0, and offset 9 at 1 + 9 = 10, which
    // wraps to 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* anim = Make([&](FrameAnimation& a) {
            a.AutoPlay = true;
            a.Loop = c.loop;
            a.FrameOffset = c.offset;
        });
        engine.Step(0); // its first frame: FrameTime set, playing from frame 0
        // Turned round after the first frame, when the animation stands at frame 0. Going
        // backwards, that is already the end, so without looping it stops before showing a
        // picture, and with looping it goes on to 3.
        if (!c.forward) anim->PlayReverse();
        EXPECT_EQ(Shown(c.ticks, 0.25), c.shown);
        // The one-shot cases have reached their end within their ticks, so just the looping ones
        // may still be playing.
        EXPECT_EQ(anim->IsPlaying, c.loop);
        scene().Destroy(image->GetGameObject());
    }
}

TEST_F(FrameAnimationTest, StepsOnlyOnceMoreThanTheFrameTimeHasGathered) {
    auto* anim = Make([](FrameAnimation& a) { a.AutoPlay = true; });
    engine.Step(0);
    // 0.1 s ticks at FPS 5: 0.2 s is not "more than" 0.2, so every third tick.
    EXPECT_EQ(Shown(6, 0.1), (std::vector<std::string>{"-", "-", "1", "1", "1", "2"}));
    EXPECT_EQ(anim->CurrentFrame(), 2);
}

TEST_F(FrameAnimationTest, PlaybackControls) {
    auto* anim = Make([](FrameAnimation&) {});
    anim->nativeSize = true;
    engine.Step(0.25);
    EXPECT_FALSE(anim->IsPlaying) << "no AutoPlay: it waits";
    anim->Play();
    // Shown is called for its steps here and its result is dropped: two ticks lead from frame 0 to
    // frame 2.
    Shown(2, 0.25);
    EXPECT_EQ(image->GetPicture()->path, "2");
    EXPECT_EQ(image->GetGameObject()->GetTransform().SizeDelta(), (Vec2{10, 10})) << "the picture's own size";
    anim->Pause();
    // Time that passes while paused must not gather. If these 0.5 s counted, the single tick after
    // Resume could lead past frame 3.
    Shown(2, 0.25);
    EXPECT_EQ(anim->CurrentFrame(), 2);
    anim->Resume();
    Shown(1, 0.25);
    EXPECT_EQ(anim->CurrentFrame(), 3);
    // Stop puts picture "0" back on the image at once, without a frame in between. Rewind also
    // goes to frame 0 but leaves the animation playing forward.
    anim->Stop();
    EXPECT_EQ(image->GetPicture()->path, "0");
    EXPECT_FALSE(anim->IsPlaying);
    anim->Rewind();
    EXPECT_TRUE(anim->IsPlaying);
    EXPECT_TRUE(anim->Foward);
    EXPECT_EQ(anim->CurrentFrame(), 0);

    // Leaves the order 3, 1, 2, 0, which Sort has to bring back to 0, 1, 2, 3.
    std::swap(anim->PictureFrames[0], anim->PictureFrames[3]);
    anim->Sort();
    EXPECT_EQ(anim->PictureFrames[0]->path, "0");
    EXPECT_EQ(anim->PictureFrames[3]->path, "3");
}

TEST_F(FrameAnimationTest, ARandomOffsetIsDrawnBelowItsBound) {
    // A single draw could fall in range by chance, so twenty animations are made. The bound itself
    // is excluded: 0, 1 and 2 are allowed, 3 is not.
    for (int i = 0; i < 20; ++i) {
        auto* anim = Make([](FrameAnimation& a) { a.RandomFrameOffset = 3; });
        engine.Step(0.1);
        EXPECT_GE(anim->FrameOffset, 0);
        EXPECT_LT(anim->FrameOffset, 3);
        scene().Destroy(image->GetGameObject());
    }
}

// ---- Click triggers, through the real pointer path

class TriggerTest : public uitest::UiWorld {
protected:
    void SetUp() override {
        // The control is centred on the origin, where Click and Hold send their events.
        target = AddImage("target", {0, 0}, {100, 100})->GetGameObject();
        // A button on the same object hears the same clicks.
        button = target->AddComponent<engine::Button>();
        button->onClick.Connect([this] { ++buttonClicks; }).Detach();
    }
    void Click() { ui.Input().Click({0, 0}); }
    // Down, `seconds` of frames held, up.
    void Hold(double seconds) {
        ui.Input().PointerDown({0, 0});
        // The small tolerance keeps rounding in t from adding a step: 0.15 s gives three steps of
        // 0.05 and 0.25 s gives five.
        for (double t = 0; t < seconds - 1e-9; t += 0.05) engine.Step(0.05);
        ui.Input().PointerUp({0, 0});
    }

    SceneObject* target = nullptr;
    engine::Button* button = nullptr;
    int buttonClicks = 0;
};

TEST_F(TriggerTest, TwoQuickClicksAreADoubleClick) {
    auto* dbl = target->AddComponent<KestinCommon::DoubleClickTrigger>();
    int doubles = 0;
    dbl->onDoubleClick.Connect([&] { ++doubles; }).Detach();
    engine.Step(0.05); // a first click right after the start is a single click
    Click();
    EXPECT_EQ(doubles, 0);
    engine.Step(0.05);
    Click();
    EXPECT_EQ(doubles, 1);
    EXPECT_TRUE(dbl->doubleClickTriggered);
    EXPECT_EQ(buttonClicks, 2) << "the button on the same object still gets its clicks";

    // This gap parts the next click from the double click before it, and the second gap parts the
    // two new clicks from each other.
    engine.Step(0.2);
    Click();
    engine.Step(0.2);
    Click();
    EXPECT_EQ(doubles, 1) << "clicks 0.2 s apart are two single clicks";
    ui.Input().PointerDown({0, 0});
    EXPECT_FALSE(dbl->doubleClickTriggered) << "a new press clears it";
    ui.Input().PointerUp({0, 0});
}

TEST_F(TriggerTest, AHeldPressIsALongPressOnceAndItsReleaseIsNoClick) {
    auto* longPress = target->AddComponent<KestinCommon::LongPressTrigger>();
    // Both triggers sit on one object, so the test can tell whether the release of a long press is
    // passed on as a click.
    auto* dbl = target->AddComponent<KestinCommon::DoubleClickTrigger>();
    int longs = 0, doubles = 0;
    longPress->onLongPress.Connect([&] { ++longs; }).Detach();
    dbl->onDoubleClick.Connect([&] { ++doubles; }).Detach();
    engine.Step(0.05);
    Hold(0.15);
    EXPECT_EQ(longs, 0) << "released before 0.2 s";
    // Parts the short hold's click from what follows; the test above shows that 0.2 s is already
    // too long for a double click.
    engine.Step(0.5);
    Hold(0.25);
    EXPECT_EQ(longs, 1);
    EXPECT_TRUE(longPress->longPressTriggered);
    // A quick click right after the long press: the long press's release
    // was no click, so this is a first click, not a double one.
    Click();
    EXPECT_EQ(doubles, 0);

    // Now both ways of firing are open: the click takes the count from 1 to 2, and the hold takes
    // it from 2 to 3.
    longPress->BothClick = true;
    engine.Step(0.5);
    Click();
    EXPECT_EQ(longs, 2) << "with BothClick a plain click counts";
    engine.Step(0.5);
    Hold(0.3);
    EXPECT_EQ(longs, 3) << "a long press with BothClick fires once, not again on its release";
}

TEST_F(TriggerTest, LeavingTheControlEndsTheLongPress) {
    auto* longPress = target->AddComponent<KestinCommon::LongPressTrigger>();
    int longs = 0;
    longPress->onLongPress.Connect([&] { ++longs; }).Detach();
    ui.Input().PointerDown({0, 0});
    engine.Step(0.05);
    // Still inside the 100 by 100 control, so this move must not end the press by itself; the next
    // one, to x = 300, leaves it.
    ui.Input().PointerMove({0, 5});
    ui.Input().PointerMove({300, 0}); // off the control
    // Half a second with the pointer still down, more than twice the 0.2 s that make a long press.
    for (int i = 0; i < 10; ++i) engine.Step(0.05);
    ui.Input().PointerUp({300, 0});
    EXPECT_EQ(longs, 0);
}

// Records the calls in their order; the object passed along is not checked.
class Grip : public KestinCommon::IDragActionHandler {
public:
    void OnActionMouseDown(SceneObject*) override { log.push_back("down"); }
    void OnActionMouseUp(SceneObject*) override { log.push_back("up"); }
    std::vector<std::string> log;
};

TEST_F(TriggerTest, DraggingKeepsTheRowAndTheGrip) {
    SceneObject* card = AddImage("card", {200, 100}, {80, 80})->GetGameObject();
    auto* drag = card->AddComponent<KestinCommon::DragWithConstantY>();
    Grip grip;
    // The drag gets a raw pointer to a local, so the grip has to outlive the pointer events sent
    // below.
    drag->handler = &grip;
    const engine::Vec3 start = card->GetTransform().Position();
    // Pressed 10 units off the card's centre on both axes. The pointer ends at x = 310, 100 on
    // from here, and the card moves by the same 100, so it keeps its distance to the pointer
    // instead of jumping under it.
    ui.Input().PointerDown({210, 90});
    EXPECT_TRUE(drag->IsDown());
    ui.Input().PointerMove({260, 300});
    ui.Input().PointerMove({310, 400});
    engine::Vec3 now = card->GetTransform().Position();
    EXPECT_FLOAT_EQ(now.x, start.x + 100) << "x follows the pointer";
    EXPECT_FLOAT_EQ(now.y, start.y) << "y stays";
    ui.Input().PointerUp({310, 400});
    EXPECT_FALSE(drag->IsDown());
    EXPECT_EQ(grip.log, (std::vector<std::string>{"down", "up"}));
}

TEST_F(TriggerTest, AnEmptyVisualCatchesThePointerAndDrawsNothing) {
    // Stands clear of the fixture's control: 60 wide around x = -200 against 100 wide around 0, so
    // a click there cannot land on the other one.
    SceneObject* area = Node("area", {-200, 0}, {60, 60});
    auto* empty = area->AddComponent<KestinCommon::EmptyVisual>();
    int clicks = 0;
    area->AddComponent<engine::Button>()->onClick.Connect([&] { ++clicks; }).Detach();
    EXPECT_EQ(ClickName({-200, 0}), "area");
    EXPECT_EQ(clicks, 1);
    std::vector<engine::DrawItem> items;
    // Asked directly for its draw items: it can be hit by the pointer, yet the list must stay
    // empty.
    empty->AddDrawItems({}, items);
    EXPECT_TRUE(items.empty());
}

TEST_F(TriggerTest, TheTrackerStandsOverItsTarget) {
    SceneObject* hero = scene().CreateObject("hero");
    hero->GetTransform().SetPosition({40, 50, 7});
    SceneObject* label = scene().CreateObject("label");
    auto* tracker = label->AddComponent<KestinCommon::WorldPosTracker>();
    // The offset is added to the target's position, so 40, 50 becomes 40, 80. The target's z of 7
    // is not carried over: the label's z stays 0.
    tracker->SetWorldTarget(hero, {0, 30, 0});
    Frame();
    EXPECT_EQ(label->GetTransform().Position(), (engine::Vec3{40, 80, 0}));
    hero->GetTransform().SetPosition({-10, 0, 0});
    Frame();
    EXPECT_EQ(label->GetTransform().Position(), (engine::Vec3{-10, 30, 0}));
    // Ends the following but leaves the label where it stands, so the target's move to 99, 99 no
    // longer shows.
    tracker->Clear();
    hero->GetTransform().SetPosition({99, 99, 0});
    Frame();
    EXPECT_EQ(label->GetTransform().Position(), (engine::Vec3{-10, 30, 0}));
}

// ---- Shared surface descriptions

class Tinted : public KestinCommon::ISurfaceProperties {
public:
    Tinted(int colour, bool blocks) : tint(colour), block(blocks) {}
    // Compares the tint and leaves block out, so values that differ just in block share a
    // description. For an object of another type the cast gives null and there is no match.
    bool CheckSurface(const ISurfaceProperties& other) const override {
        auto* t = dynamic_cast<const Tinted*>(&other);
        return t && t->tint == tint;
    }
    std::shared_ptr<KestinCommon::SurfaceDescription> MakeSurface(const std::string& name) const override {
        return std::make_shared<KestinCommon::SurfaceDescription>(KestinCommon::SurfaceDescription{name});
    }
    std::shared_ptr<ISurfaceProperties> FillWithSurface(const KestinCommon::SurfaceDescription&) const override {
        return std::make_shared<Tinted>(tint, block);
    }
    bool UsePropertyBlock() const override { return block; }
    void UpdatePropertyBlock(KestinCommon::SurfacePropertyBlock& b) const override { b.values["tint"] = tint; }
    int tint;
    bool block;
};

TEST(SurfacePoolTest, MatchingPropertiesShareOneDescription) {
    KestinCommon::SurfacePool pool;
    // The cast selects the overload for Component, and the casts further down the one for Graphic.
    // Null will do for both, since the checks look at the pool and its results alone.
    auto first = pool.Apply(static_cast<engine::Component*>(nullptr), std::make_shared<Tinted>(1, false));
    // The same tint matches the description already there, so the count stays at 1. With block set
    // to true, this call also writes the tint into the pool's property block.
    auto again = pool.Apply(static_cast<engine::Component*>(nullptr), std::make_shared<Tinted>(1, true));
    EXPECT_EQ(first, again);
    EXPECT_EQ(pool.Count(), 1u);
    EXPECT_EQ(first->name, "MatPool_0");
    EXPECT_EQ(pool.Block().values.at("tint"), 1) << "the per-renderer values were written";
    auto other = pool.Apply(static_cast<engine::Graphic*>(nullptr), std::make_shared<Tinted>(2, false));
    // The number in the name counts descriptions from 0 in the order they are made; the matching
    // call in between did not use one up.
    EXPECT_EQ(other->name, "MatPool_1");
    EXPECT_EQ(pool.Count(), 2u);
    // Tint 2 is already in the pool, so the throw is due to block: the overload for Graphic does
    // not accept properties that ask for a property block.
    EXPECT_THROW(pool.Apply(static_cast<engine::Graphic*>(nullptr), std::make_shared<Tinted>(2, true)),
                 std::logic_error);
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0u);
}

} // namespace
