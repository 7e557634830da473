/*
 * Checks three components that adjust layout: one picks whether the canvas scales by width or
 * height, one sets a list's height from its children, one refits a list on request. The resolution
 * helper acts as soon as it is added and again when the screen size changes, so its tests read the
 * scaler without running a frame. The height fitter is driven by calling SetHeight, after a test
 * has pointed it at a grid or vertical group. The content fitter goes through the normal layout
 * pass, so its test runs frames around each step.
 */
#include <vector>

#include "engine/ui/LayoutElement.h"
#include "engine/ui/TextMeasure.h"
#include "engine/ui/UiTestSupport.h"
#include "game/ui/UIContentFitter.h"
#include "game/ui/UIContentHeightFitter.h"
#include "game/ui/UIResolutionMatch.h"

using namespace uitest;

namespace {

struct MatchCase {
    Vec2 screen;
    float match;
};

class UIResolutionMatchTest : public UiWorld, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(UIResolutionMatchTest, TallNarrowScreensMatchTheWidth) {
    ui.SetScreenSize(GetParam().screen);
    auto* scaler = canvas->GetComponent<engine::CanvasScaler>();
    // 0.5 is neither possible result, so the 0 or 1 read below was written by the helper. For
    // example 500 / 1000 = 0.5 is under 720 / 1280 = 0.5625 and gives 0, while 450 / 800 = 0.5625
    // gives 1.
    scaler->matchWidthOrHeight = 0.5f;
    canvas->AddComponent<UIResolutionMatch>();
    EXPECT_EQ(scaler->matchWidthOrHeight, GetParam().match);
}

// The reference's own shape (720 × 1280, 9:16) is not narrower, so it matches
// the height; anything narrower keeps the width, 9:18 included.
INSTANTIATE_TEST_SUITE_P(Screens, UIResolutionMatchTest,
                         ::testing::Values(MatchCase{{720, 1560}, 0}, MatchCase{{720, 1600}, 0},
                                           MatchCase{{720, 1280}, 1}, MatchCase{{450, 800}, 1},
                                           MatchCase{{500, 1000}, 0}, MatchCase{{1080, 2400}, 0},
                                           MatchCase{{800, 800}, 1}, MatchCase{{1920, 1080}, 1},
                                           MatchCase{{700, 420}, 1}));

class ResolutionMatchTest : public UiWorld {};

TEST_F(ResolutionMatchTest, FollowsAWindowThatChangesShape) {
    auto* scaler = canvas->GetComponent<engine::CanvasScaler>();
    auto* match = canvas->AddComponent<UIResolutionMatch>();
    EXPECT_EQ(scaler->matchWidthOrHeight, 1);
    ui.SetScreenSize({500, 1200});
    EXPECT_EQ(scaler->matchWidthOrHeight, 0);
    Frame();
    // With match 0 the canvas keeps the reference width of 720 and lets its height follow.
    EXPECT_NEAR(ui.CanvasSize().x, 720, 1e-3);
    scene().DestroyImmediate(match);
    // This shape would give 1 if the helper still listened, so the 0 left from before shows that
    // it let go.
    ui.SetScreenSize({720, 1280});
    EXPECT_EQ(scaler->matchWidthOrHeight, 0) << "a removed helper stops listening";
}

class UIContentHeightFitterTest : public UiWorld {
public:
    UIContentHeightFitterTest() {
        list = Node("list", {0, 0}, {400, 10});
        fitter = list->AddComponent<UIContentHeightFitter>();
    }
    SceneObject* Row(float height) {
        return Node("row" + std::to_string(list->ChildCount()), {0, 0}, {400, height}, list);
    }
    float Height() const { return list->GetTransform().Size().y; }

    SceneObject* list;
    UIContentHeightFitter* fitter;
};

TEST_F(UIContentHeightFitterTest, GridHeightCountsRowsOfActiveCells) {
    auto* grid = list->AddComponent<engine::GridLayoutGroup>();
    grid->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    grid->cellSize = {100, 100};
    grid->spacing = {10, 10};
    grid->padding.top = 20;
    grid->padding.bottom = 30;
    fitter->grid = engine::Handle<engine::GridLayoutGroup>(grid);
    std::vector<SceneObject*> cells;
    for (int i = 0; i < 7; ++i) cells.push_back(Row(100));
    cells[5]->SetActive(false);
    cells[6]->AddComponent<engine::LayoutElement>()->ignoreLayout = true;
    fitter->SetHeight();
    // Five of the seven cells count, as one is inactive and one ignores layout. Two columns make 3
    // rows: 3 * 110 - 10 + 20 + 30 = 370.
    EXPECT_EQ(Height(), 370);
    EXPECT_EQ(fitter->rects.size(), 7u) << "every child with a rectangle is listed";

    for (SceneObject* c : cells) c->SetActive(false);
    fitter->SetHeight();
    EXPECT_EQ(Height(), 0) << "no rows, no padding";

    // A column count below one is taken as one column.
    cells[0]->SetActive(true);
    cells[1]->SetActive(true);
    grid->constraintCount = 0;
    fitter->SetHeight();
    EXPECT_EQ(Height(), 2 * 110 - 10 + 50);
}

TEST_F(UIContentHeightFitterTest, VerticalHeightSumsChildrenAndTakesTextHeights) {
    auto* vertical = list->AddComponent<engine::VerticalLayoutGroup>();
    vertical->spacing = 5;
    vertical->padding.top = vertical->padding.bottom = 10;
    fitter->vertical = engine::Handle<engine::VerticalLayoutGroup>(vertical);
    Row(40);
    Row(60);
    Row(500)->SetActive(false);
    Row(500)->AddComponent<engine::LayoutElement>()->ignoreLayout = true;
    fitter->SetHeight();
    // 40 + 60 + one gap of 5 + padding of 20 = 125; the two 500 high rows are left out.
    EXPECT_EQ(Height(), 125);

    auto* text = Row(3)->AddComponent<engine::Text>();
    text->SetText("a longer line of text that has to wrap at least once in four hundred");
    text->SetFontSize(30);
    fitter->SetHeight();
    // Measured with the same font size and the row's width of 400, so the expected height holds
    // for whatever measurer is in use. It replaces the row's own height of 3.
    float textHeight = engine::GetTextMeasurer().Measure(text->GetText(), 30, 400).y;
    EXPECT_GT(textHeight, 40);
    EXPECT_EQ(text->GetTransform().Size().y, textHeight);
    EXPECT_EQ(Height(), 125 + 5 + textHeight);
}

TEST_F(UIContentHeightFitterTest, MinimumHeightAndEmptyList) {
    fitter->vertical = engine::Handle<engine::VerticalLayoutGroup>(list->AddComponent<engine::VerticalLayoutGroup>());
    fitter->SetHeight();
    EXPECT_EQ(Height(), 0);
    list->AddComponent<engine::LayoutElement>()->minHeight = 150;
    fitter->SetHeight();
    EXPECT_EQ(Height(), 150);
    Row(400);
    fitter->SetHeight();
    EXPECT_EQ(Height(), 400);
}

TEST_F(UIContentHeightFitterTest, HeightIsSetKeepingTheAnchors) {
    // Anchors spanning half of the 1280 high parent already give 640, so a height of 90 needs a
    // size delta of 90 - 640 = -550.
    list->GetTransform().SetAnchors({0, 0}, {1, 0.5f});
    list->GetTransform().SetSizeDelta({0, 0});
    auto* vertical = list->AddComponent<engine::VerticalLayoutGroup>();
    fitter->vertical = engine::Handle<engine::VerticalLayoutGroup>(vertical);
    Row(90);
    fitter->SetHeight();
    EXPECT_EQ(Height(), 90);
    EXPECT_EQ(list->GetTransform().AnchorMax(), (Vec2{1, 0.5f}));
    EXPECT_EQ(list->GetTransform().SizeDelta().y, 90 - 640);
}

class UIContentFitterTest : public UiWorld {};

TEST_F(UIContentFitterTest, ChangeRefitsWhatWasMovedByHand) {
    SceneObject* list = Node("list", {0, 0}, {300, 10});
    list->AddComponent<engine::VerticalLayoutGroup>();
    auto* fitter = list->AddComponent<UIContentFitter>();
    fitter->verticalFit = engine::FitMode::PreferredSize;
    SceneObject* row = Node("row", {0, 0}, {300, 80}, list);
    Frame();
    Vec2 placed = row->GetTransform().AnchoredPosition();
    EXPECT_EQ(list->GetTransform().Size().y, 80);
    row->GetTransform().SetAnchoredPosition({50, 50});
    // Moving a row by hand does not trigger a new layout, so this frame leaves it at 50, 50;
    // Change has to ask for one, and the next frame carries it out.
    Frame();
    EXPECT_EQ(row->GetTransform().AnchoredPosition(), (Vec2{50, 50}));
    fitter->Change();
    Frame();
    EXPECT_EQ(row->GetTransform().AnchoredPosition(), placed);
}

} // namespace
