/*
 * Checks that invoking a button's onClick sends a named message with a text argument to a chosen
 * scene object, and that an error is logged when nothing takes it. Each test builds a small tree
 * of objects in a fresh TestWorld, fills in the bindings, runs one frame and then invokes onClick
 * directly, so no pointer input takes part. A Receiver on the window writes down what arrives, and
 * failures are looked up in the world's log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClickMessage.h"
#include "support/TestWorld.h"

namespace {

class Receiver : public engine::Component {
public:
    Receiver() {
        // Method and argument go into one string, so "AddDay" with "1" is kept as "AddDay 1".
        RegisterMessage("AddDay", [this](const std::string& a) { got.push_back("AddDay " + a); });
    }
    std::vector<std::string> got;
};

TEST(ClickMessageTest, AClickSendsTheMethodAndArgumentToTheTarget) {
    testsupport::TestWorld world;
    engine::Scene& scene = world.engine->GetScene();
    engine::SceneObject* window = scene.CreateObject("GMWindow");
    auto* receiver = window->AddComponent<Receiver>();
    engine::SceneObject* plusOne = scene.CreateObject("plusOne", window);
    auto* button = plusOne->AddComponent<engine::Button>();
    auto* binding = plusOne->AddComponent<engine::ClickMessage>();
    binding->target = engine::Handle<engine::SceneObject>(window);
    binding->method = "AddDay";
    binding->argument = "1";
    engine::SceneObject* unbound = scene.CreateObject("unbound", window);
    auto* other = unbound->AddComponent<engine::Button>();
    // No target is set here. The error expected below names "unbound", the object that carries the
    // binding.
    unbound->AddComponent<engine::ClickMessage>()->method = "Nobody";
    world.Frames(1);

    button->onClick.Invoke();
    button->onClick.Invoke();
    other->onClick.Invoke();
    // Comparing the whole list also shows that each click sends once and that the "Nobody" click
    // left nothing here.
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"AddDay 1", "AddDay 1"}));
    EXPECT_TRUE(world.Logged("nothing on \"unbound\" handles \"Nobody\"", engine::LogKind::Error));
}

} // namespace

namespace {

// A panel template inside a window: its buttons' messages find the window.
TEST(ClickMessageTest, UpwardsPassesTheMessageToTheNearestParentThatAnswers) {
    testsupport::TestWorld world;
    engine::Scene& scene = world.engine->GetScene();
    engine::SceneObject* window = scene.CreateObject("MainUIWindow");
    auto* receiver = window->AddComponent<Receiver>();
    engine::SceneObject* panel = scene.CreateObject("rainPanel", window);
    engine::SceneObject* confirm = scene.CreateObject("btn_confirm", panel);
    auto* button = confirm->AddComponent<engine::Button>();
    auto* binding = confirm->AddComponent<engine::ClickMessage>();
    binding->target = engine::Handle<engine::SceneObject>(panel);
    binding->method = "AddDay";
    binding->argument = "2";
    world.Frames(1);

    button->onClick.Invoke();
    EXPECT_TRUE(receiver->got.empty()) << "without upwards only the target is asked";
    EXPECT_TRUE(world.Logged("nothing on \"rainPanel\" handles \"AddDay\"", engine::LogKind::Error));

    // Changed after a click has already gone out, so the binding has to read its fields at each
    // click.
    binding->upwards = true;
    button->onClick.Invoke();
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"AddDay 2"}));

    binding->method = "Nobody";
    button->onClick.Invoke();
    // The error names the target where the search began, not the root where it ended.
    EXPECT_TRUE(world.Logged("nothing on \"rainPanel\" handles \"Nobody\"", engine::LogKind::Error))
        << "one that nothing up to the root answers is still a broken template";
}

} // namespace
