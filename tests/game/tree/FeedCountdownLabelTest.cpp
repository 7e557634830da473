/*
 * Starts a feed from the main screen and checks that the panel with the countdown also says which
 * boost is running. The label is found as the only other visible text in the panel, and its words
 * are compared with the button's caption. Panel, label and time are compared as boxes in world
 * space, since each has its own transform. At the end the feed runs out and the panel must be gone
 * from view.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainScreenWorld.h"
#include "engine/ui/Text.h"
#include "game/tree/screen/FeedTimerUI.h"

namespace maintest {
namespace {

using FeedCountdownLabelTest = MainScreenWorld;

// Maps two opposite corners and sorts them, so a mirrored object still gets a positive size: x
// corners at 30 and 10 give a left edge of 10 and a width of 20. Two corners are enough only while
// nothing is rotated.
engine::RectArea WorldBox(const engine::SceneObject* o) {
    const engine::Transform& t = o->GetTransform();
    const engine::Affine2D world = t.WorldMatrix();
    const engine::RectArea r = t.Rect();
    const engine::Vec2 a = world.Apply(r.min), b = world.Apply(r.Max());
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::fabs(b.x - a.x), std::fabs(b.y - a.y)}};
}
// Allows 0.01 on each side for rounding in the matrix arithmetic.
bool Inside(const engine::RectArea& inner, const engine::RectArea& outer) {
    return inner.min.x >= outer.min.x - 0.01f && inner.min.y >= outer.min.y - 0.01f &&
           inner.Max().x <= outer.Max().x + 0.01f && inner.Max().y <= outer.Max().y + 0.01f;
}
// Boxes that only touch do not overlap: with one ending at x 10 and the other starting there, 10 <
// 10 is false.
bool Overlap(const engine::RectArea& a, const engine::RectArea& b) {
    return a.min.x < b.Max().x && b.min.x < a.Max().x && a.min.y < b.Max().y && b.min.y < a.Max().y;
}

// A number counting down by the Feed button says what it counts: the boost
// it belongs to, named as the button names it, in the panel beside the time.
TEST_F(FeedCountdownLabelTest, TheCountdownNamesTheBoostItCountsDown) {
    // Set before the click, because the click starts the feed.
    config.treeData.feedSec = 60;
    game.Click("MainUIWindow//btn_feed"); // the switch is off: the feed starts at once
    game.Seconds(1);
    FeedTimerUI* timer = main->feedTimerUI.Get();
    ASSERT_TRUE(timer && timer->IsCounting());
    engine::SceneObject* panel = timer->GetGameObject();
    const engine::RectArea panelBox = WorldBox(panel);
    ASSERT_GT(panelBox.size.x, 0) << "the panel has come in";

    const std::string caption = game.TextOf("MainUIWindow//btn_feed/caption/text");
    engine::Text* time = timer->txt_timeSec.Get();
    ASSERT_TRUE(time);
    std::vector<engine::Text*> labels;
    for (engine::Text* text : panel->GetComponentsInChildren<engine::Text>())
        if (text != time && text->GetGameObject()->ActiveInHierarchy() && !text->ShownText().empty())
            labels.push_back(text);
    ASSERT_EQ(labels.size(), 1u) << "one label beside the time";
    engine::Text* label = labels.front();
    EXPECT_NE(label->ShownText().find(caption), std::string::npos)
        << "\"" << label->ShownText() << "\" names the " << caption << " boost";
    EXPECT_EQ(time->GetText(), "59s");

    const engine::RectArea labelBox = WorldBox(label->GetGameObject()), timeBox = WorldBox(time->GetGameObject());
    EXPECT_TRUE(Inside(labelBox, panelBox));
    EXPECT_TRUE(Inside(timeBox, panelBox));
    EXPECT_FALSE(Overlap(labelBox, timeBox));
    // The width the text wants must fit the width it has, or it would wrap.
    EXPECT_LE(label->PreferredWidth(), label->GetTransform().Size().x) << "on one line";
    EXPECT_LE(label->PreferredHeight(), label->GetTransform().Size().y);

    // Over with the feed, label and all.
    game.Seconds(60);
    EXPECT_FALSE(Feeding());
    EXPECT_LT(WorldBox(panel).size.x, 1);
}

} // namespace
} // namespace maintest
