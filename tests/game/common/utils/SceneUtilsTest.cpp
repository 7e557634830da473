/*
 * Checks scene helpers against a live test world: the shared temp node, showing one object of a
 * list, destruction, template creation, camera masks and small resets. Destruction takes place in
 * two steps, a mark at once and the release during a frame, so several tests look at the state
 * both before and after world.Frames(1). The temp node ties several helpers together, since
 * detached objects and freshly created instances are parked under it. Handles are used where an
 * object must still be queried after it is freed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "game/common/utils/SceneUtils.h"
#include "support/TestWorld.h"

using engine::SceneObject;
using KestinCommon::SceneUtils;

namespace {

// Counts its Awake calls, so a test can tell whether an instance was woken and whether that
// happened more than once.
class WakeProbe : public engine::Component {
public:
    void Awake() override { ++awakes; }
    int awakes = 0;
};

// The mask helpers need nothing from a camera but an int cullingMask, so this small struct is
// enough to run them.
struct Camera {
    int cullingMask = 0;
};

class SceneUtilsTest : public ::testing::Test {
protected:
    engine::Scene& Scene() { return world.engine->GetScene(); }
    // GoogleTest builds a new fixture for each test, so objects made in one test's world do not
    // carry over to the next.
    testsupport::TestWorld world;
};

TEST_F(SceneUtilsTest, TheTempNodeIsMadeOnceFarAwayAndSurvivesSceneLoads) {
    SceneObject* temp = SceneUtils::TempNode();
    EXPECT_EQ(temp->Name(), "[TempNode]");
    EXPECT_EQ(temp->GetTransform().Position(), (engine::Vec3{-1000, 0, 0}));
    EXPECT_EQ(SceneUtils::TempNode(), temp);
    Scene().UnloadScene();
    // A frame runs after the unload so that pending destruction is carried out before the node is
    // asked for again.
    world.Frames(1);
    EXPECT_EQ(SceneUtils::TempNode(), temp);
}

TEST_F(SceneUtilsTest, ShowIndexShowsOneAndChecksTheIndexFirst) {
    // The null in the middle checks that hiding the other entries skips missing objects.
    std::vector<SceneObject*> list = {Scene().CreateObject("a"), nullptr, Scene().CreateObject("c")};
    EXPECT_EQ(SceneUtils::ShowIndex(list, 2), list[2]);
    EXPECT_FALSE(list[0]->ActiveSelf());
    EXPECT_TRUE(list[2]->ActiveSelf());
    EXPECT_EQ(SceneUtils::ShowIndex(list, 1), nullptr) << "a null entry can be the one shown";
    EXPECT_FALSE(list[2]->ActiveSelf());
    // Puts the list into a known state, with entry 0 shown, so the loop below can see whether a
    // rejected index changed anything.
    SceneUtils::ShowIndex(list, 0);
    // These are the two edges: 3 is one past the last entry and -1 is just below the first.
    for (int bad : {3, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(SceneUtils::ShowIndex(list, bad), std::out_of_range);
        EXPECT_TRUE(list[0]->ActiveSelf()) << "nothing changed";
    }
}

TEST_F(SceneUtilsTest, IsDestroyedSeesTheComponentAndItsObject) {
    SceneObject* object = Scene().CreateObject("o");
    engine::Handle<WakeProbe> probe(object->AddComponent<WakeProbe>());
    EXPECT_FALSE(SceneUtils::IsDestroyed(probe));
    // An empty handle, which never pointed at a component, counts as destroyed too.
    EXPECT_TRUE(SceneUtils::IsDestroyed(engine::Handle<WakeProbe>()));
    // The object is destroyed, not the component, yet the component's handle must report it at
    // once, while the memory is still there, and again after the frame has freed it.
    Scene().Destroy(object);
    EXPECT_TRUE(SceneUtils::IsDestroyed(probe)) << "marked";
    world.Frames(1);
    EXPECT_TRUE(SceneUtils::IsDestroyed(probe)) << "freed";
}

TEST_F(SceneUtilsTest, DetachAndDestroyLeavesTheParentAtOnce) {
    SceneObject* parent = Scene().CreateObject("parent");
    parent->GetTransform().SetPosition({5, 6, 0});
    SceneObject* child = Scene().CreateObject("child", parent);
    // The parent stands at (5, 6, 0), so this local offset puts the child at (6, 7, 0) in the
    // world. That place must survive the move under the temp node, which stands at x = -1000.
    child->GetTransform().SetLocalPosition({1, 1, 0});
    engine::Handle<SceneObject> handle(child);
    SceneUtils::DetachAndDestroy(child);
    EXPECT_EQ(parent->ChildCount(), 0u);
    // The raw pointer may still be used here because the release waits for the frame; after that
    // only the handle can be asked.
    EXPECT_EQ(child->Parent(), SceneUtils::TempNode());
    EXPECT_EQ(child->GetTransform().Position(), (engine::Vec3{6, 7, 0})) << "world placement kept";
    world.Frames(1);
    EXPECT_FALSE(handle);
}

TEST_F(SceneUtilsTest, CreateEnsureWokenWakesAnInactiveTemplateAndKeepsItInactive) {
    // The template names its component by text, so the type must be registered under that name
    // before an instance is made.
    engine::ComponentRegistry::Global().Register<WakeProbe>("WakeProbe");
    struct Case {
        const char* what;
        bool active;
    };
    const Case cases[] = {{"inactive", false}, {"active", true}};
    SceneObject* parent = Scene().CreateObject("parent");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto tpl = engine::TemplateAsset::FromJson(
            {{"name", "T"}, {"active", c.active}, {"position", {3, 4, 0}}, {"components", {{{"type", "WakeProbe"}}}}},
            "T");
        // Starting at -1 keeps "the callback did not run" apart from "it ran before Awake", which
        // would give 0.
        int seenAwake = -1;
        SceneObject* parentDuringCallback = nullptr;
        // The instance is first woken under the temp node, then handed to the callback, and only
        // afterwards placed under parent. An inactive template therefore has to be switched on for
        // a while and switched back before the call returns.
        SceneObject* made = SceneUtils::CreateEnsureWoken(*tpl, parent, [&](SceneObject* instance) {
            seenAwake = instance->GetComponent<WakeProbe>()->awakes;
            parentDuringCallback = instance->Parent();
        });
        ASSERT_TRUE(made);
        EXPECT_EQ(seenAwake, 1) << "awake when the callback runs";
        EXPECT_EQ(parentDuringCallback, SceneUtils::TempNode());
        EXPECT_EQ(made->ActiveSelf(), c.active);
        EXPECT_EQ(made->Parent(), parent);
        // The template's position counts as local to the final parent; the stay under the temp
        // node must not shift it by -1000.
        EXPECT_EQ(made->GetTransform().LocalPosition(), (engine::Vec3{3, 4, 0})) << "local placement";
    }
}

TEST_F(SceneUtilsTest, CullMaskBitsWrapTheLayerIntoZeroTo31) {
    struct Case {
        int layer;
        std::uint32_t bit;
    };
    // The layer is reduced to its low five bits: 37 = 32 + 5 gives bit 5, and both -1 and -33 end
    // in five set bits and give bit 31.
    const Case cases[] = {{0, 1u},       {5, 1u << 5},   {31, 1u << 31}, {32, 1u},
                          {37, 1u << 5}, {-1, 1u << 31}, {-33, 1u << 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        Camera camera;
        SceneUtils::EnableCameraCullMask(camera, c.layer);
        // Bit 31 makes the signed mask negative, so the comparison is done on the unsigned value.
        EXPECT_EQ(static_cast<std::uint32_t>(camera.cullingMask), c.bit);
        // -1 has all bits set, so the result shows that disabling clears the one bit and leaves
        // the other 31 alone.
        camera.cullingMask = -1;
        SceneUtils::DisableCameraCullMask(camera, c.layer);
        EXPECT_EQ(static_cast<std::uint32_t>(camera.cullingMask), ~c.bit);
    }
}

TEST_F(SceneUtilsTest, SmallObjectOperations) {
    SceneObject* node = Scene().CreateObject("node");
    node->GetTransform().SetLocalPosition({1, 2, 3});
    node->GetTransform().SetLocalRotation(40);
    // The second argument is a uniform scale, so 2 gives (2, 2, 2) while position and rotation go
    // to zero.
    SceneUtils::Reset(node, 2);
    EXPECT_EQ(node->GetTransform().LocalPosition(), (engine::Vec3{0, 0, 0}));
    EXPECT_EQ(node->GetTransform().LocalRotation(), 0);
    EXPECT_EQ(node->GetTransform().LocalScale(), (engine::Vec3{2, 2, 2}));

    SceneUtils::SetShownEx(node, false);
    EXPECT_FALSE(node->ActiveSelf());
    // Hiding an object that is already hidden must change nothing.
    SceneUtils::SetShownEx(node, false);
    EXPECT_FALSE(node->ActiveSelf());

    for (int i = 0; i < 3; ++i) Scene().CreateObject("c", node);
    // Without the flag the children are only marked and leave the list during the next frame. With
    // true, below, the count is zero straight away, with no frame in between.
    SceneUtils::DestroyAll(node);
    for (const auto& c : node->Children()) EXPECT_TRUE(c->IsDestroying());
    world.Frames(1);
    EXPECT_EQ(node->ChildCount(), 0u);
    Scene().CreateObject("c", node);
    SceneUtils::DestroyAll(node, true);
    EXPECT_EQ(node->ChildCount(), 0u);

    auto* image = Scene().CreateObject("img")->AddComponent<engine::Image>();
    auto picture = std::make_shared<engine::Picture>();
    // The tint follows the picture: white shows it unchanged, and a missing picture turns the
    // image black.
    SceneUtils::SetPictureAndColor(image, picture);
    EXPECT_EQ(image->GetColor(), engine::Color::White());
    SceneUtils::SetPictureAndColor(image, nullptr);
    EXPECT_EQ(image->GetColor(), engine::Color::Black());

    // The delta is one over the target rate, here 1/30 s. A rate of 0 leaves 30 in force, so the
    // division never sees a zero.
    engine::Time::SetTargetFrameRate(30);
    EXPECT_FLOAT_EQ(SceneUtils::FrameDeltaTime(), 1.0f / 30);
    engine::Time::SetTargetFrameRate(0); // ignored
    EXPECT_FLOAT_EQ(SceneUtils::FrameDeltaTime(), 1.0f / 30);
}

} // namespace
