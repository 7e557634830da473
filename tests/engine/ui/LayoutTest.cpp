/*
 * Checks that layout groups, grids and size fitters give child rectangles the expected positions
 * and sizes. Tests build a small tree, run Frame() so that layout takes place, and compare TopLeft
 * offsets or transform sizes with figures worked out by hand. After a property or a child is
 * changed, another Frame() is needed before the new result can be read. The last test asks for
 * text sizes directly, without a frame, through a measurer it installs globally.
 */
#include <vector>

#include "UiTestSupport.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/TextMeasure.h"

using namespace uitest;
using engine::ContentSizeFitter;
using engine::FitMode;
using engine::GridLayoutGroup;
using engine::VerticalLayoutGroup;

namespace {

// Top-left corner of `o`'s rectangle measured from its parent's top-left
// corner, y downwards: how layouts are usually specified.
Vec2 TopLeft(SceneObject* o) {
    auto& t = o->GetTransform();
    auto& parent = o->Parent()->GetTransform();
    Vec2 corner = t.LocalPosition().xy() + Vec2{t.Rect().min.x, t.Rect().Max().y};
    engine::RectArea box = parent.Rect();
    // Both corners are in y-up coordinates, so the vertical offset is taken downwards from the
    // parent's top edge: a corner at y = 220 in a parent reaching up to 250 gives 30.
    return {corner.x - box.min.x, box.Max().y - corner.y};
}

class LayoutTest : public UiWorld {
public:
    SceneObject* Child(SceneObject* parent, const std::string& name, Vec2 size) {
        return Node(name, {0, 0}, size, parent);
    }
};

TEST_F(LayoutTest, VerticalGroupStacksWithPaddingAndSpacing) {
    SceneObject* list = Node("list", {0, 0}, {300, 500});
    auto* group = list->AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom: the first child starts at x = 10 and y = 30, and 20
    // and 40 are kept free on the right and below.
    group->padding = {10, 20, 30, 40};
    group->spacing = 5;
    SceneObject* a = Child(list, "a", {100, 40});
    SceneObject* hidden = Child(list, "hidden", {100, 1000});
    hidden->SetActive(false);
    SceneObject* b = Child(list, "b", {200, 60});
    SceneObject* free = Child(list, "free", {100, 1000});
    free->AddComponent<engine::LayoutElement>()->ignoreLayout = true;
    free->GetTransform().SetAnchoredPosition({7, 7});
    SceneObject* c = Child(list, "c", {50, 20});
    Frame();
    // a is at the top padding of 30, b at 30 + 40 + 5 = 75 and c at 75 + 60 + 5 = 140, so the
    // inactive and the ignored child take neither height nor spacing.
    EXPECT_EQ(TopLeft(a), (Vec2{10, 30}));
    EXPECT_EQ(TopLeft(b), (Vec2{10, 75}));
    EXPECT_EQ(TopLeft(c), (Vec2{10, 140}));
    EXPECT_EQ(b->GetTransform().Size(), (Vec2{200, 60})) << "a group that does not control sizes keeps them";
    EXPECT_EQ(free->GetTransform().AnchoredPosition(), (Vec2{7, 7}));

    // Centred block, right-aligned children.
    group->childAlignment = engine::ChildAlignment::MiddleRight;
    Frame();
    float block = 40 + 5 + 60 + 5 + 20, inner = 500 - 70;
    // The block is 130 high in 430 of inner height, so a starts at 30 + 150 = 180. Each child is
    // aligned by its own width: a begins at x = 180, the narrower c at 230.
    EXPECT_EQ(TopLeft(a), (Vec2{300 - 20 - 100, 30 + (inner - block) / 2}));
    EXPECT_EQ(TopLeft(c).x, 300 - 20 - 50);
}

TEST_F(LayoutTest, ControlledSizesExpandToFill) {
    SceneObject* row = Node("row", {0, 0}, {330, 100});
    auto* group = row->AddComponent<engine::HorizontalLayoutGroup>();
    group->padding = {10, 20, 5, 5};
    group->spacing = 10;
    group->childControlWidth = group->childControlHeight = true;
    group->childForceExpandWidth = group->childForceExpandHeight = true;
    SceneObject* a = Child(row, "a", {0, 0});
    SceneObject* b = Child(row, "b", {0, 0});
    b->AddComponent<engine::LayoutElement>()->preferredWidth = 100;
    Frame();
    // 290 to share: b's 100, and half each of the 190 left over.
    EXPECT_EQ(a->GetTransform().Size(), (Vec2{95, 90}));
    EXPECT_EQ(b->GetTransform().Size(), (Vec2{195, 90}));
    EXPECT_EQ(TopLeft(a), (Vec2{10, 5}));
    EXPECT_EQ(TopLeft(b), (Vec2{115, 5}));
}

TEST_F(LayoutTest, GridFillsRowsFromTheTopLeft) {
    SceneObject* grid = Node("grid", {0, 0}, {500, 500});
    auto* g = grid->AddComponent<GridLayoutGroup>();
    g->cellSize = {100, 80};
    g->spacing = {10, 20};
    g->padding = {5, 0, 15, 0};
    g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = 2;
    std::vector<SceneObject*> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(Child(grid, "cell" + std::to_string(i), {1, 1}));
    auto* fitter = grid->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = FitMode::PreferredSize;
    fitter->horizontalFit = FitMode::PreferredSize;
    Frame();
    EXPECT_EQ(TopLeft(cells[0]), (Vec2{5, 15}));
    EXPECT_EQ(TopLeft(cells[1]), (Vec2{115, 15}));
    EXPECT_EQ(TopLeft(cells[2]), (Vec2{5, 115}));
    EXPECT_EQ(TopLeft(cells[4]), (Vec2{5, 215}));
    EXPECT_EQ(cells[3]->GetTransform().Size(), (Vec2{100, 80}));
    EXPECT_EQ(grid->GetTransform().Size(), (Vec2{5 + 210, 15 + 3 * 80 + 2 * 20}));

    // A flexible grid fits as many columns as its width allows.
    g->constraint = GridLayoutGroup::Constraint::Flexible;
    // The fitter has to release the width first, otherwise it would replace the 340 set below with
    // its own preferred width.
    fitter->horizontalFit = FitMode::Unconstrained;
    grid->GetTransform().SetSizeDelta({340, 0});
    Frame();
    // After 5 of left padding 335 remain: three columns need 3 * 100 + 2 * 10 = 320, a fourth
    // would need 430. So cell 2 stays in the first row at 5 + 2 * 110 = 225, and five cells make
    // two rows.
    EXPECT_EQ(TopLeft(cells[2]), (Vec2{225, 15}));
    EXPECT_EQ(TopLeft(cells[3]), (Vec2{5, 115}));
    EXPECT_EQ(grid->GetTransform().Size().y, 15 + 2 * 80 + 20);
}

TEST_F(LayoutTest, FitterFollowsItsContentAsItChanges) {
    SceneObject* list = Node("list", {0, 0}, {400, 0});
    // With the pivot on the top edge, point (0, 0) of the list is its top, which must hold still
    // while the height changes.
    list->GetTransform().SetPivot({0.5f, 1});
    auto* group = list->AddComponent<VerticalLayoutGroup>();
    group->padding = {0, 0, 10, 10};
    group->spacing = 4;
    list->AddComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
    Child(list, "a", {400, 50});
    Frame();
    EXPECT_EQ(list->GetTransform().Size().y, 70);
    float top = list->GetTransform().TransformPoint({0, 0}).y;

    SceneObject* b = Child(list, "b", {400, 30});
    // The group does not control heights, so this minimum of 45 has no effect and b still counts
    // as 30.
    b->AddComponent<engine::LayoutElement>()->minHeight = 45;
    Frame();
    EXPECT_EQ(list->GetTransform().Size().y, 70 + 4 + 30) << "uncontrolled children count with their own size";
    EXPECT_EQ(list->GetTransform().TransformPoint({0, 0}).y, top) << "it grows away from its pivot";

    // A child that fits itself is counted at the size it is about to get, not a frame late.
    auto* label = Child(list, "label", {400, 10})->AddComponent<engine::Text>();
    label->SetText("one two three four five six seven");
    label->SetFontSize(20);
    label->GetGameObject()->AddComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
    Frame();
    float labelHeight = engine::GetTextMeasurer().Measure(label->GetText(), 20, 400).y;
    EXPECT_EQ(label->GetTransform().Size().y, labelHeight);
    EXPECT_EQ(list->GetTransform().Size().y, 70 + 4 + 30 + 4 + labelHeight);

    b->SetActive(false);
    Frame();
    EXPECT_EQ(list->GetTransform().Size().y, 70 + 4 + labelHeight);
}

TEST_F(LayoutTest, AChildMovedByHandStaysUntilTheLayoutHasCause) {
    SceneObject* list = Node("list", {0, 0}, {300, 300});
    list->AddComponent<VerticalLayoutGroup>();
    SceneObject* a = Child(list, "a", {100, 50});
    SceneObject* b = Child(list, "b", {100, 50});
    Frame();
    Vec2 placed = b->GetTransform().AnchoredPosition();
    // A tween moving an item of a list must not be undone every frame.
    b->GetTransform().SetAnchoredPosition(placed + Vec2{30, 0});
    // Several frames, since a layout that ran on each frame would put b back.
    Frame(3);
    EXPECT_EQ(b->GetTransform().AnchoredPosition(), (placed + Vec2{30, 0}));

    a->GetTransform().SetSizeDelta({100, 60});
    Frame();
    EXPECT_EQ(b->GetTransform().AnchoredPosition(), (placed - Vec2{0, 10}))
        << "a changed sibling lays the list out again";

    b->GetTransform().SetAnchoredPosition({0, 0});
    // Moving b alone is nothing the group reacts to, so the layout is asked for explicitly; a is
    // still 60 high, hence the same expected position as before.
    list->GetComponent<VerticalLayoutGroup>()->SetDirty();
    Frame();
    EXPECT_EQ(b->GetTransform().AnchoredPosition(), (placed - Vec2{0, 10}));
}

TEST_F(LayoutTest, LayoutElementOverridesWhatAFitterSees) {
    auto* text = Node("label", {0, 0}, {200, 10})->AddComponent<engine::Text>();
    text->SetText("short");
    auto* fitter = text->GetGameObject()->AddComponent<ContentSizeFitter>();
    fitter->horizontalFit = FitMode::PreferredSize;
    // The two axes use different modes, so the width comes from the text's preferred size and the
    // height from the minimum that the LayoutElement supplies.
    fitter->verticalFit = FitMode::MinSize;
    auto* element = text->GetGameObject()->AddComponent<engine::LayoutElement>();
    element->minHeight = 33;
    Frame();
    EXPECT_EQ(text->GetTransform().Size(), (Vec2{text->PreferredWidth(), 33}));
    element->preferredWidth = 250;
    Frame();
    EXPECT_EQ(text->GetTransform().Size().x, 250);
}

// Text sizes come from the installed measurer.
class FixedMeasurer : public engine::ITextMeasurer {
public:
    // Returns sizes that ignore wrapping, 10 per byte of text and twice the font size, so expected
    // values can be worked out without a font; the wrap width is only recorded.
    Vec2 Measure(const std::string& text, float fontSize, float wrapWidth) override {
        lastWrap = wrapWidth;
        return {static_cast<float>(text.size()) * 10, fontSize * 2};
    }
    float lastWrap = -1;
};

TEST_F(LayoutTest, TextPreferredSizesUseTheInstalledMeasurer) {
    auto measurer = std::make_shared<FixedMeasurer>();
    engine::SetTextMeasurer(measurer);
    auto* text = Node("label", {0, 0}, {150, 10})->AddComponent<engine::Text>();
    text->SetText("<color=red>abc</color>");
    text->SetFontSize(16);
    EXPECT_EQ(text->PreferredWidth(), 30) << "measured without its tags";
    EXPECT_EQ(text->PreferredHeight(), 32);
    EXPECT_EQ(measurer->lastWrap, 150);
    text->SetWrap(false);
    text->PreferredHeight();
    EXPECT_EQ(measurer->lastWrap, 0);
    // The measurer is global state, so it is taken out again before other tests measure text;
    // passing null brings back a measurer with different widths.
    engine::SetTextMeasurer(nullptr);
    EXPECT_NE(text->PreferredWidth(), 30);
}

} // namespace
