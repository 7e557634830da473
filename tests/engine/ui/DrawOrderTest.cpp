/*
 * Runs a table of small hierarchies through one test that compares the order graphics are drawn in
 * with the order a raycast finds them in. A case's builder places one-letter squares on the same
 * spot, so the point (0, 0) touches all of them. Draw items are matched to squares by colour,
 * because the letter is encoded in the red channel, while raycast results are matched by object
 * name. The draw list runs bottom to top and the raycast top to bottom, so one is compared with
 * the reverse of the other.
 */
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "UiTestSupport.h"

using namespace uitest;
using Names = std::vector<std::string>;

namespace {

// Overlapping squares "a", "b", "c" arranged in layers; the case lists them
// bottom to top. Drawing and hit-testing must both see exactly that order.
struct OrderCase {
    // Becomes the last part of the test's name through the generator at the end of the table, so
    // it must be unique and hold just letters, digits or underscores.
    const char* name;
    // Called with the fixture before the first frame. It takes the base type because the fixture
    // class is declared further down and itself needs this struct.
    std::function<void(UiWorld& w, std::map<std::string, SceneObject*>& made)> build;
    Names bottomToTop;
};

// The helpers are public because the builders in the table are free lambdas and call them from
// outside the class.
class DrawOrderTest : public UiWorld, public ::testing::WithParamInterface<OrderCase> {
public:
    SceneObject* Square(const std::string& name, SceneObject* parent = nullptr) {
        // Only the first letter counts: "a" gives red 0.1, "b" 0.2 and "c" 0.3. The letters must
        // be lower case and early in the alphabet to keep red within 0..1.
        Color color{static_cast<float>(name[0] - 'a' + 1) / 10, 0, 0, 1};
        return AddImage(name, {0, 0}, {100, 100}, color, parent)->GetGameObject();
    }
    static std::string NameOf(Color c) {
        // Reverses the encoding in Square. Red 0.3 gives 0.3 * 10 + 0.5 = 3.5, cut to 3, and 'a' +
        // 3 - 1 is 'c'. The added half rounds to the nearest step, since tenths are not exact in
        // binary and plain truncation could land one letter too low.
        return std::string(1, static_cast<char>('a' + static_cast<int>(c.r * 10 + 0.5f) - 1));
    }
};

TEST_P(DrawOrderTest, DrawingOrderIsHitOrder) {
    std::map<std::string, SceneObject*> made;
    GetParam().build(*this, made);
    Frame();

    Names drawn;
    // This relies on the colour reaching the draw item unchanged; a tint on a square would turn it
    // into another letter.
    for (const auto& item : ui.LastDrawList().items) drawn.push_back(NameOf(item.color));
    EXPECT_EQ(drawn, GetParam().bottomToTop);

    Names hit;
    // RaycastAll reports the graphics under the point with the topmost first, including those
    // covered by others.
    for (engine::Graphic* g : ui.Input().RaycastAll({0, 0})) hit.push_back(g->GetGameObject()->Name());
    Names expectedHit(GetParam().bottomToTop.rbegin(), GetParam().bottomToTop.rend());
    EXPECT_EQ(hit, expectedHit);
    // The single-hit query must agree with the first entry of the full raycast, which is the last
    // square drawn.
    EXPECT_EQ(HitName({0, 0}), GetParam().bottomToTop.back());
}

// Gives the builders access to Square. The cast is valid because the test body passes its own
// fixture, which is a DrawOrderTest, as the UiWorld.
DrawOrderTest& Of(UiWorld& w) { return static_cast<DrawOrderTest&>(w); }

INSTANTIATE_TEST_SUITE_P(Layouts, DrawOrderTest,
                         ::testing::Values(OrderCase{"SiblingsInOrder",
                                                     [](UiWorld& w, auto&) {
                                                         for (const char* n : {"a", "b", "c"}) Of(w).Square(n);
                                                     },
                                                     {"a", "b", "c"}},
                                           OrderCase{"ChildrenRightAfterTheirParent",
                                                     [](UiWorld& w, auto&) {
                                                         SceneObject* a = Of(w).Square("a");
                                                         Of(w).Square("c");
                                                         // The squares are created as a, c, b, yet b draws
                                                         // second: as a child of a it comes right after its
                                                         // parent and before the parent's next sibling.
                                                         Of(w).Square("b", a);
                                                     },
                                                     {"a", "b", "c"}},
                                           OrderCase{"OverrideLayerRisesAboveLaterSiblings",
                                                     [](UiWorld& w, auto&) {
                                                         // As the first sibling, a would be at the bottom;
                                                         // order 5 takes it out of the canvas's own group and
                                                         // above it.
                                                         UiWorld::Lift(Of(w).Square("a"), 5);
                                                         Of(w).Square("b");
                                                         Of(w).Square("c");
                                                     },
                                                     {"b", "c", "a"}},
                                           OrderCase{"LayerWithoutOverrideKeepsHierarchyOrder",
                                                     [](UiWorld& w, auto&) {
                                                         SceneObject* a = Of(w).Square("a");
                                                         auto* layer = a->AddComponent<engine::UILayer>();
                                                         // The order of 50 has no effect, because
                                                         // overrideSorting is left unset, so a stays at the
                                                         // bottom where its place in the hierarchy puts it.
                                                         layer->sortingOrder = 50;
                                                         a->AddComponent<engine::HitTester>();
                                                         Of(w).Square("b");
                                                         Of(w).Square("c");
                                                     },
                                                     {"a", "b", "c"}},
                                           OrderCase{"NegativeOrderSinksBelowTheCanvas",
                                                     [](UiWorld& w, auto&) {
                                                         Of(w).Square("a");
                                                         Of(w).Square("b");
                                                         // A negative order goes below even the squares that
                                                         // sit directly on the canvas, although c was created
                                                         // last.
                                                         UiWorld::Lift(Of(w).Square("c"), -1);
                                                     },
                                                     {"c", "a", "b"}},
                                           OrderCase{"EqualOrdersGoByHierarchy",
                                                     [](UiWorld& w, auto&) {
                                                         // Both layers have order 3, so the tie falls back to
                                                         // the hierarchy and a stays below b. Both still end
                                                         // up above c, which has no layer.
                                                         UiWorld::Lift(Of(w).Square("a"), 3);
                                                         UiWorld::Lift(Of(w).Square("b"), 3);
                                                         Of(w).Square("c");
                                                     },
                                                     {"c", "a", "b"}},
                                           OrderCase{"NestedLayerWithoutOverrideJoinsItsParentsGroup",
                                                     [](UiWorld& w, auto&) {
                                                         SceneObject* layer = w.Layer("layer", 10);
                                                         Of(w).Square("a", layer);
                                                         SceneObject* inner = Of(w).Square("b", layer);
                                                         // Without the override, b is drawn with the group of
                                                         // the outer layer, right after a. Order 10 on that
                                                         // outer layer lifts both above c, although c comes
                                                         // later in the hierarchy.
                                                         inner->AddComponent<engine::UILayer>()->sortingOrder = 99;
                                                         inner->AddComponent<engine::HitTester>();
                                                         Of(w).Square("c");
                                                     },
                                                     {"c", "a", "b"}},
                                           OrderCase{"NestedOverrideLeavesItsParentsGroup",
                                                     [](UiWorld& w, auto&) {
                                                         SceneObject* layer = w.Layer("layer", 10);
                                                         // With the override, a is sorted by its own order
                                                         // and no longer by its parent's: c in the canvas
                                                         // group, then a at 2, then b with the layer at 10.
                                                         // If the 2 were added to the parent's 10, a would
                                                         // end up above b.
                                                         UiWorld::Lift(Of(w).Square("a", layer), 2);
                                                         Of(w).Square("b", layer);
                                                         Of(w).Square("c");
                                                     },
                                                     {"c", "a", "b"}},
                                           OrderCase{"SiblingIndexMoves",
                                                     [](UiWorld& w, auto&) {
                                                         SceneObject* a = Of(w).Square("a");
                                                         Of(w).Square("b");
                                                         Of(w).Square("c");
                                                         // No layers are involved here; moving a behind its
                                                         // siblings is enough to bring it to the top.
                                                         a->SetAsLastSibling();
                                                     },
                                                     {"b", "c", "a"}},
                                           OrderCase{"RootCanvasesBySortingOrderThenHierarchy",
                                                     [](UiWorld& w, auto&) {
                                                         SceneObject* top = w.scene().CreateObject("Top");
                                                         // Order 1 puts this whole canvas above the other
                                                         // two, although it is created before "Later".
                                                         top->AddComponent<engine::Canvas>()->sortingOrder = 1;
                                                         top->AddComponent<engine::HitTester>();
                                                         Of(w).Square("a", top);
                                                         SceneObject* later = w.scene().CreateObject("Later");
                                                         // This canvas keeps the default order and ties with
                                                         // the fixture's own, where b goes. The tie is
                                                         // settled by the hierarchy, so b lies below c
                                                         // although c was created first.
                                                         later->AddComponent<engine::Canvas>();
                                                         later->AddComponent<engine::HitTester>();
                                                         Of(w).Square("c", later);
                                                         Of(w).Square("b");
                                                     },
                                                     {"b", "c", "a"}}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

} // namespace
