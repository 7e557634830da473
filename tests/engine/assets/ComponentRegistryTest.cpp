/*
 * Checks that a registry creates components by their registered name, attaches them to an object
 * and maps a type back to its name. Label and Probe serve as samples; Probe needs a factory
 * because its constructor takes a journal.
 */
#include <gtest/gtest.h>

#include <typeindex>

#include "AssetTestSupport.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/scene/Scene.h"

using namespace engine;
using assettest::Label;
using assettest::Probe;

namespace {

TEST(ComponentRegistry, CreatesAndAttachesUnderTheRegisteredName) {
    ComponentRegistry registry;
    registry.Register<Label>("Text");
    SceneObject object("holder");

    Component* created = registry.Create("Text", &object);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->ClassName(), "Text") << "not the C++ name \"Label\"";
    EXPECT_EQ(created->GetGameObject(), &object);
    EXPECT_EQ(object.GetComponent<Label>(), created);
    EXPECT_TRUE(registry.Contains("Text"));
    EXPECT_EQ(registry.NameOf(typeid(Label)), "Text");
    EXPECT_EQ(registry.NameOf<Probe>(), "");

    // An unregistered name and a missing holder both give null, and the count below shows that
    // neither attempt left a component behind.
    EXPECT_FALSE(registry.Create("Label", &object));
    EXPECT_FALSE(registry.Create("Text", nullptr));
    EXPECT_EQ(object.Components().size(), 1u);
}

TEST(ComponentRegistry, InAScenePassesTheUpdateHooksOfTheType) {
    // Probe has no Update; a registry that dropped the hooks would make the
    // scene call it every frame.
    testsupport::Journal journal;
    ComponentRegistry registry;
    assettest::RegisterTestComponents(registry, journal);
    Scene scene;
    SceneObject* object = scene.CreateObject("o");
    ASSERT_TRUE(registry.Create("Probe", object));
    scene.RunStarts();
    EXPECT_EQ(scene.ActiveUpdaterCount(), 0u);
    // The probe's title is still empty, so its lines begin with the colon.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{":Awake label=- notes=no", ":OnEnable"}));
}

TEST(ComponentRegistry, ReRegisteringANameReplacesItsType) {
    testsupport::Journal journal;
    ComponentRegistry registry;
    registry.Register<Label>("Widget");
    registry.Register<Label>("Caption");
    registry.Register<Probe>("Widget", [&] { return std::make_unique<Probe>(journal); });

    SceneObject object;
    EXPECT_TRUE(dynamic_cast<Probe*>(registry.Create("Widget", &object)));
    // The reverse lookup must follow the replacement: "Widget" now belongs to Probe, and Label
    // must not claim it any more.
    EXPECT_EQ(registry.NameOf<Probe>(), "Widget");
    EXPECT_EQ(registry.NameOf<Label>(), "Caption") << "Label keeps its other name";
}

} // namespace
