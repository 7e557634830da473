/*
 * Drives a slider through pointer input and SetValue, and checks its value, the two signals it
 * emits and the visuals that follow. The fixture logs the signal values in changes and releases;
 * fill and knob are compared after a Frame(), which brings them up to date.
 */
#include <vector>

#include "UiTestSupport.h"
#include "engine/ui/Slider.h"

using namespace uitest;

namespace {

// A 400-unit track centred at (0, 100) with a filled bar and a knob.
class SliderTest : public UiWorld {
public:
    SliderTest() {
        SceneObject* track = AddImage("track", {0, 100}, {400, 40})->GetGameObject();
        fill = AddImage("fill", {0, 0}, {400, 40}, Color::White(), track);
        fill->SetType(engine::ImageType::Filled);
        fill->SetFillMethod(engine::FillMethod::Horizontal);
        // The bar is drawn over the track, so it must not catch the pointer in its place.
        fill->SetRaycastTarget(false);
        knob = AddImage("knob", {0, 0}, {40, 40}, Color::White(), track)->GetGameObject();
        slider = track->AddComponent<engine::Slider>();
        slider->fillImage = engine::Handle<engine::Image>(fill);
        slider->handleRect = engine::Handle<SceneObject>(knob);
        slider->onValueChanged.Connect([this](float v) { changes.push_back(v); }).Detach();
        slider->onRelease.Connect([this](float v) { releases.push_back(v); }).Detach();
        Frame();
    }
    float KnobX() { return engine::InputRouter::CentreOf(knob).x; }

    engine::Slider* slider = nullptr;
    engine::Image* fill = nullptr;
    SceneObject* knob = nullptr;
    std::vector<float> changes, releases;
};

TEST_F(SliderTest, APressJumpsADragFollowsAndTheReleaseSettles) {
    engine::InputRouter& input = ui.Input();
    // The track runs from x = -200 to 200, so 100 gives (100 + 200) / 400 = 0.75.
    input.PointerDown({100, 100}); // three quarters along
    EXPECT_FLOAT_EQ(slider->Value(), 0.75f);
    EXPECT_TRUE(slider->IsHeld());
    input.PointerMove({-100, 110}); // a drag, a little off the track
    input.PointerMove({-300, 300}); // past the left end
    EXPECT_FLOAT_EQ(slider->Value(), 0);
    // Releasing sets a value of its own, (-160 + 200) / 400 = 0.1, which makes it the fourth
    // change.
    input.PointerUp({-160, 300});
    EXPECT_FLOAT_EQ(slider->Value(), 0.1f);
    EXPECT_FALSE(slider->IsHeld());
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_FLOAT_EQ(changes[0], 0.75f);
    EXPECT_FLOAT_EQ(changes[1], 0.25f);
    EXPECT_FLOAT_EQ(changes[2], 0);
    EXPECT_EQ(releases, std::vector<float>{0.1f}) << "one release, with the value it settled on";

    Frame();
    EXPECT_FLOAT_EQ(fill->FillAmount(), 0.1f);
    EXPECT_NEAR(KnobX(), -160, 0.01f) << "the knob sits at the value";
}

TEST_F(SliderTest, SetValueClampsAndTellsOnlyWhenAsked) {
    slider->SetValue(0.5f);
    // Clamped to 1 without a signal, because notify is off by default; that leaves only the 0 sent
    // below in changes.
    slider->SetValue(7);
    EXPECT_FLOAT_EQ(slider->Value(), 1);
    slider->SetValue(-1, /*notify=*/true);
    EXPECT_FLOAT_EQ(slider->Value(), 0);
    EXPECT_EQ(changes, std::vector<float>{0});
    Frame();
    EXPECT_NEAR(KnobX(), -200, 0.01f);

    // Not interactable: the pointer changes nothing.
    slider->SetInteractable(false);
    ui.Input().Click({100, 100});
    EXPECT_FLOAT_EQ(slider->Value(), 0);
    EXPECT_TRUE(releases.empty());
}

} // namespace
