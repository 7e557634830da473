/*
 * Drives a scroll view with wheel turns, drags and direct position changes, and reads the result
 * as the vertical offset of its content. The fixture lays out the rows in one frame, after which
 * the offset can run from 0 to 600. The normalized position runs the other way: 1 is the top and 0
 * the bottom.
 */
#include "engine/ui/ScrollRect.h"
#include "UiTestSupport.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/RectMask.h"

using namespace uitest;
using engine::ScrollRect;

namespace {

// A 400-tall viewport over a list of ten 100-tall rows (1000 in all), the
// list pinned at its top.
class ScrollRectTest : public UiWorld {
public:
    ScrollRectTest() {
        SceneObject* view = AddImage("view", {0, 0}, {300, 400})->GetGameObject();
        view->AddComponent<engine::RectMask>();
        scroll = view->AddComponent<ScrollRect>();
        content = Node("content", {0, 0}, {300, 0}, view);
        // Stretched across the view's top edge with a top pivot, so the anchored y is 0 at rest
        // and equals the distance scrolled down.
        content->GetTransform().SetAnchors({0, 1}, {1, 1});
        content->GetTransform().SetPivot({0.5f, 1});
        content->GetTransform().SetSizeDelta({0, 0});
        content->AddComponent<engine::VerticalLayoutGroup>();
        content->AddComponent<engine::ContentSizeFitter>()->verticalFit = engine::FitMode::PreferredSize;
        for (int i = 0; i < 10; ++i) AddButton("row" + std::to_string(i), {0, 0}, {300, 100}, clicks, content);
        scroll->content = engine::Handle<SceneObject>(content);
        Frame();
    }
    float Offset() const { return content->GetTransform().AnchoredPosition().y; }

    ScrollRect* scroll = nullptr;
    SceneObject* content = nullptr;
    int clicks = 0;
};

TEST_F(ScrollRectTest, WheelScrollsAndStopsAtBothEnds) {
    EXPECT_EQ(Offset(), 0);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1);
    ui.Input().Wheel({0, 0}, {0, -2});
    EXPECT_EQ(Offset(), 2 * scroll->scrollSensitivity) << "turning the wheel towards the user shows what is below";
    ui.Input().Wheel({0, 0}, {0, 3});
    EXPECT_EQ(Offset(), 0) << "not past the top";
    ui.Input().Wheel({0, 0}, {0, -100});
    EXPECT_EQ(Offset(), 600) << "not past the bottom";
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0);
    ui.Input().Wheel({0, 300}, {0, 1});
    EXPECT_EQ(Offset(), 600) << "the wheel outside the view does nothing";
}

TEST_F(ScrollRectTest, DraggingMovesTheContentAndTakesThePressFromTheRow) {
    auto& input = ui.Input();
    // The press lands on row 3, 350 below the content's top. The pointer then rises 200 in two
    // moves, and the offset shows that none of it is lost in telling a drag from a click.
    input.PointerDown({0, -150});
    input.PointerMove({0, -100});
    input.PointerMove({0, 50});
    EXPECT_EQ(Offset(), 200);
    input.PointerUp({0, 50});
    EXPECT_EQ(clicks, 0) << "a drag is not a click";
    auto* row3 = scene().Find("row3")->GetComponent<engine::Image>();
    ASSERT_NE(row3, nullptr);
    EXPECT_EQ(row3->Tint(), Color::White());

    // A small wobble stays a click.
    input.PointerDown({0, -50});
    // Only 5 units in all, from 3 across and 4 up.
    input.PointerMove({3, -46});
    input.PointerUp({3, -46});
    EXPECT_EQ(Offset(), 200);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollRectTest, ShrinkingContentIsPulledBackInRange) {
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_EQ(Offset(), 600);
    // Leaves four rows, 400 in all, exactly the view's height, so the range to scroll shrinks to
    // 0.
    for (int i = 4; i < 10; ++i) scene().Find("row" + std::to_string(i))->SetActive(false);
    Frame();
    EXPECT_EQ(Offset(), 0) << "content shorter than the view rests at its top";
    ui.Input().Wheel({0, 0}, {0, -5});
    EXPECT_EQ(Offset(), 0);
}

TEST_F(ScrollRectTest, OnlyVisibleRowsCatchThePointer) {
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_EQ(Offset(), 300);
    Frame();
    // Row 0 now sits above the view, where it is masked away.
    EXPECT_EQ(HitName({0, 250}), "");
    // The content's top is now at y = 500, so 150 is 350 down, in row 3.
    EXPECT_EQ(HitName({0, 150}), "row3");
    EXPECT_LT(ui.LastDrawList().items.size(), 12u);
}

} // namespace
