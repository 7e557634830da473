/*
 * Tests how a scene's objects are found, arranged, placed and messaged, and what handles report as
 * things are destroyed. The fixture owns an engine and the tests build small trees through its
 * scene, then query them directly without stepping frames. Changes to activity, order, parent or
 * placement are expected to show at once, while `Destroy` waits for `FlushDestroyed`. `Marker`,
 * `Special` and `Receiver` are small components that give the queries and messages something to
 * find.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "support/Recorder.h"

using engine::Engine;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

struct Marker : engine::Component {
    int value = 0;
};
// Derives from `Marker` so that a query for the base type has to find it as well.
struct Special : Marker {};

class HierarchyTest : public ::testing::Test {
protected:
    testsupport::Journal journal; // outlives the scene, whose teardown still records
    Engine engine;
    // Bound to the engine's scene, so it must stay declared after `engine`.
    engine::Scene& scene = engine.GetScene();
};

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST_F(HierarchyTest, FindByPathAndName) {
    SceneObject* canvas = scene.CreateObject("Canvas");
    SceneObject* handle = canvas->CreateChild("handle");
    SceneObject* info = handle->CreateChild("info");
    SceneObject* step = info->CreateChild("clickTree");
    step->SetActive(false);

    EXPECT_EQ(canvas->Find("handle/info"), info);
    EXPECT_EQ(canvas->Find("handle/info/clickTree"), step) << "paths reach inactive objects";
    EXPECT_EQ(canvas->Find("handle/missing"), nullptr);
    // `..` climbs from info to handle, and the rest of the path goes down again to the same
    // object.
    EXPECT_EQ(info->Find("../info"), info);
    EXPECT_EQ(scene.Find("Canvas/handle/info"), info);
    // Without a slash the text is a name looked for anywhere in the scene, so the nested object is
    // found although it is not a root.
    EXPECT_EQ(scene.Find("info"), info);
    EXPECT_EQ(scene.Find("clickTree"), nullptr) << "names find active objects only";
    EXPECT_EQ(scene.Find("clickTree", true), step);
    EXPECT_EQ(step->Path(), "Canvas/handle/info/clickTree");
}

TEST_F(HierarchyTest, ComponentQueries) {
    SceneObject* root = scene.CreateObject("root");
    SceneObject* a = root->CreateChild("a");
    SceneObject* b = root->CreateChild("b");
    a->AddComponent<Marker>()->value = 1;
    b->AddComponent<Special>()->value = 2;
    a->SetActive(false);

    // The plain query looks at the object itself; the two Markers sit on its children.
    EXPECT_EQ(root->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Marker>()->value, 2) << "inactive children skipped by default";
    // With inactive objects included, `a` comes first in sibling order, so its value 1 is returned
    // instead of 2.
    EXPECT_EQ(root->GetComponentInChildren<Marker>(true)->value, 1);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 2u);
    EXPECT_EQ(root->GetComponentsInChildren<Special>(true).size(), 1u);
    // The new child has no component of its own, so the search climbs to `b`, where the Special
    // answers for Marker.
    EXPECT_EQ(b->CreateChild("deep")->GetComponentInParent<Marker>()->value, 2);
    Special* special = b->GetComponent<Special>();
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->ClassName(), "Special");
}

TEST_F(HierarchyTest, SiblingOrder) {
    SceneObject* root = scene.CreateObject("root");
    SceneObject* a = root->CreateChild("a");
    SceneObject* b = root->CreateChild("b");
    SceneObject* c = root->CreateChild("c");
    // The order goes from a, b, c to c, a, b. Moving `a` last then gives c, b, a.
    c->SetAsFirstSibling();
    EXPECT_EQ(root->Child(0), c);
    EXPECT_EQ(a->SiblingIndex(), 1);
    a->SetAsLastSibling();
    EXPECT_EQ(root->Child(2), a);
    // An index past the end is clamped to the last place, so 99 becomes 2 among three children.
    b->SetSiblingIndex(99);
    EXPECT_EQ(b->SiblingIndex(), 2);
}

TEST_F(HierarchyTest, ReparentKeepsWorldOrLocalPlacement) {
    SceneObject* from = scene.CreateObject("from");
    from->GetTransform().SetLocalPosition({100, 50, 0});
    SceneObject* to = scene.CreateObject("to");
    to->GetTransform().SetLocalPosition({-20, 10, 0});
    to->GetTransform().SetLocalRotation(90);
    to->GetTransform().SetLocalScale({2, 2, 1});

    SceneObject* kept = from->CreateChild("kept");
    kept->GetTransform().SetLocalPosition({10, 0, 0});
    Vec3 world = kept->GetTransform().Position();
    ExpectNear(world, {110, 50, 0});
    // Keeping the world placement means working out new local values. From `to`, the point is
    // (130, 40) away; turning that back by 90° gives (40, -130), and halving it gives a local
    // position of (20, -65). The child's own scale has to halve too, which is why its world scale
    // is still 1.
    kept->SetParent(to, true);
    ExpectNear(kept->GetTransform().Position(), world);
    EXPECT_NEAR(kept->GetTransform().Rotation(), 0, 1e-3);
    EXPECT_NEAR(kept->GetTransform().LossyScale().x, 1, 1e-4);

    SceneObject* local = from->CreateChild("local");
    local->GetTransform().SetLocalPosition({10, 0, 0});
    local->SetParent(to, false);
    ExpectNear(local->GetTransform().LocalPosition(), {10, 0, 0});
    // Rotated 90° and doubled: local +x lands on world +y.
    ExpectNear(local->GetTransform().Position(), {-20, 30, 0});

    // `local` is now a child of `to`, so this would make a loop in the hierarchy and is refused
    // with an exception.
    EXPECT_THROW(to->SetParent(local), std::invalid_argument);
    // A null parent makes the object a root, placed after the existing roots.
    local->SetParent(nullptr);
    EXPECT_EQ(local->Parent(), nullptr);
    EXPECT_EQ(scene.RootObjects().back(), local);
}

TEST_F(HierarchyTest, MovingUnderInactiveParentDisables) {
    SceneObject* hidden = scene.CreateObject("hidden");
    hidden->SetActive(false);
    SceneObject* o = scene.CreateObject("o");
    o->AddComponent<testsupport::Recorder>(journal, "o");
    // Drops the Awake and OnEnable recorded when the component was added, leaving just what the
    // moves cause.
    journal.Clear();
    // The object's own active flag is not touched. Its activity in the hierarchy changes with its
    // parent, and each change calls the component at once.
    o->SetParent(hidden);
    o->SetParent(nullptr);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"o:OnDisable", "o:OnEnable"}));
}

TEST_F(HierarchyTest, RectLayoutFromAnchors) {
    SceneObject* canvas = scene.CreateObject("canvas");
    auto& ct = canvas->GetTransform();
    ct.SetSizeDelta({720, 1280});

    // Stretched to the parent with a 10-unit inset on each side.
    SceneObject* panel = canvas->CreateChild("panel");
    auto& pt = panel->GetTransform();
    pt.SetAnchors({0, 0}, {1, 1});
    // With the anchors on opposite corners, the size delta is added to the parent's size: 720 - 20
    // = 700 and 1280 - 20 = 1260.
    pt.SetSizeDelta({-20, -20});
    EXPECT_EQ(pt.Size(), (Vec2{700, 1260}));
    ExpectNear(pt.LocalPosition(), {0, 0, 0});

    // Pinned to the top-left corner, pivot at its own top-left.
    SceneObject* badge = panel->CreateChild("badge");
    auto& bt = badge->GetTransform();
    bt.SetAnchors({0, 1}, {0, 1});
    bt.SetPivot({0, 1});
    bt.SetSizeDelta({50, 30});
    bt.SetAnchoredPosition({5, -5});
    // The panel is 700 by 1260 around its middle, so its top-left corner is at (-350, 630). The
    // anchored offset (5, -5) is counted from there.
    ExpectNear(bt.LocalPosition(), {-350 + 5, 630 - 5, 0});
    // With the pivot at the top-left, the rectangle runs from the pivot rightwards and down, so
    // its lowest y is -30.
    EXPECT_EQ(bt.Rect().min, (Vec2{0, -30}));

    // Setting a local position moves the anchored position to match.
    bt.SetLocalPosition({0, 0, 0});
    // The parent's middle lies 350 right of and 630 below the anchor corner, hence (350, -630).
    EXPECT_NEAR(bt.AnchoredPosition().x, 350, 1e-4);
    EXPECT_NEAR(bt.AnchoredPosition().y, -630, 1e-4);

    bt.SetSize({80, 40});
    EXPECT_EQ(bt.Size(), (Vec2{80, 40}));
    EXPECT_EQ(badge->Path(), "canvas/panel/badge");
}

struct Receiver : engine::Component {
    std::vector<std::string> got;
    // Handlers are registered in `Awake`, so a component that has not awoken yet receives nothing.
    // Here the objects are active and `AddComponent` awakes the component straight away.
    void Awake() override {
        RegisterMessage("onReward", [this](const std::string& arg) { got.push_back("reward:" + arg); });
        RegisterMessage("OnPopFromPool", [this](const std::string&) { got.push_back("pop"); });
    }
};

TEST_F(HierarchyTest, MessagesByName) {
    SceneObject* target = scene.CreateObject("QuillonCallbackManager");
    auto* a = target->AddComponent<Receiver>();
    auto* b = target->AddComponent<Receiver>();
    target->AddComponent<Marker>();

    // Both receivers on the object get the message. The Marker has no handler for it and does not
    // get in the way.
    EXPECT_TRUE(scene.SendMessageTo("QuillonCallbackManager", "onReward", "video"));
    EXPECT_EQ(a->got, (std::vector<std::string>{"reward:video"}));
    EXPECT_EQ(b->got, (std::vector<std::string>{"reward:video"}));

    EXPECT_EQ(target->SendMessage("NoSuchMethod"), 0) << "no receiver is not an error";
    SceneObject* child = target->CreateChild("child");
    auto* c = child->AddComponent<Receiver>();
    // The result counts handlers reached: two on the target and one on its child.
    EXPECT_EQ(target->BroadcastMessage("OnPopFromPool"), 3);
    EXPECT_EQ(c->got, (std::vector<std::string>{"pop"}));

    engine::Log::SetEchoToStderr(false);
    std::vector<std::string> warnings;
    // The listener holds `warnings` by reference, so it is removed before the vector goes out of
    // scope.
    auto id = engine::Log::AddListener([&](const engine::LogMessage& m) { warnings.push_back(m.text); });
    EXPECT_FALSE(scene.SendMessageTo("Nobody", "onReward", ""));
    target->SetActive(false);
    EXPECT_FALSE(scene.SendMessageTo("QuillonCallbackManager", "onReward", "x")) << "inactive objects are not found";
    engine::Log::RemoveListener(id);
    engine::Log::SetEchoToStderr(true);
    // One warning for the name that does not exist and one for the inactive object.
    EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(HierarchyTest, HandlesToObjectsAndComponents) {
    SceneObject* o = scene.CreateObject("o");
    auto* m = o->AddComponent<Marker>();
    engine::Handle<SceneObject> ho(o);
    engine::Handle<Marker> hm(m);
    // A handle converts to one of the base type and follows the same component, so both go false
    // together below.
    engine::Handle<engine::Component> hc = hm;
    engine::Handle<Marker> empty;
    EXPECT_FALSE(empty);
    // Empty and destroyed are different states: a handle that never pointed at anything is false
    // but not destroyed, and using it throws.
    EXPECT_FALSE(empty.IsDestroyed());
    EXPECT_THROW(empty->value, std::logic_error);

    scene.Destroy(m);
    // `Destroy` just marks the component. It stays whole, and its handles true, until the flush.
    EXPECT_TRUE(hm);
    scene.FlushDestroyed();
    EXPECT_FALSE(hm);
    EXPECT_FALSE(hc);
    EXPECT_TRUE(ho);
    EXPECT_EQ(o->GetComponent<Marker>(), nullptr);
    // The immediate form needs no flush, so the object's handle reports it at once.
    scene.DestroyImmediate(o);
    EXPECT_TRUE(ho.IsDestroyed());
}

} // namespace
