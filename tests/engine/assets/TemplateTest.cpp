/*
 * Instantiates JSON templates into a scene and checks the objects, transforms, component fields
 * and references that result, when Awake runs, and what is reported for malformed input. The
 * fixture ties a component registry to a journal of lifecycle steps and captures log messages, so
 * a test can show that a build woke or logged nothing. The good input is the TipWindow template
 * from the test store, while broken input is written inline, one table row per fault. Instantiate
 * reports a fault by throwing TemplateError, and TryInstantiate turns the same kind of fault into
 * a log entry and a null result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AssetTestSupport.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/async/Task.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "support/LogCapture.h"

using namespace engine;
using assettest::Label;
using assettest::Mood;
using assettest::Probe;
using Json = nlohmann::ordered_json;

namespace {

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override { assettest::RegisterTestComponents(registry, journal); }

    // Uses EXPECT because ASSERT can't be used in a function that returns a value. Callers
    // dereference the result at once, so the template has to exist under the store root.
    std::shared_ptr<TemplateAsset> TipWindow() {
        auto tip = assets.Load<TemplateAsset>("templates/TipWindow");
        EXPECT_TRUE(tip);
        return tip;
    }

    testsupport::Journal journal;
    ComponentRegistry registry;
    MainThreadQueue queue;
    AssetStore assets{assettest::StoreRoot(), queue};
    Scene scene;
    testsupport::LogCapture capture;
    // A reference into capture, which therefore has to be declared first.
    std::vector<LogMessage>& logs = capture.messages;
};

TEST_F(TemplateTest, BuildsTheTreeWithEveryFieldKind) {
    // The temporary shared pointer lives until the end of this statement, which keeps the asset
    // alive for the whole of Instantiate.
    SceneObject* window = Instantiate(*TipWindow(), scene, nullptr, registry, assets);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Name(), "TipWindow");
    EXPECT_EQ(scene.Find("TipWindow"), window) << "adopted at the top of the scene";
    EXPECT_EQ(window->GetTransform().LocalPosition(), (Vec3{10, 20, 3}));
    EXPECT_EQ(window->GetTransform().LocalScale(), (Vec3{2, 2, 1}));
    EXPECT_EQ(window->GetTransform().LocalRotation(), 45);

    SceneObject* panel = window->Find("panel");
    SceneObject* caption = window->Find("panel/caption");
    SceneObject* hidden = window->Find("hidden");
    ASSERT_TRUE(panel && caption && hidden);
    const Transform& rect = panel->GetTransform();
    EXPECT_TRUE(rect.HasRect());
    EXPECT_EQ(rect.AnchorMin(), (Vec2{0, 0}));
    EXPECT_EQ(rect.AnchorMax(), (Vec2{1, 1}));
    EXPECT_EQ(rect.Pivot(), (Vec2{0, 1}));
    EXPECT_EQ(rect.AnchoredPosition(), (Vec2{5, 6}));
    EXPECT_EQ(rect.SizeDelta(), (Vec2{-10, -20}));
    EXPECT_FALSE(hidden->ActiveSelf());
    EXPECT_FALSE(caption->GetTransform().HasRect());

    auto* label = caption->GetComponent<Label>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->ClassName(), "Label");
    EXPECT_EQ(label->text, "Hello");
    EXPECT_EQ(label->fontSize, 24);
    EXPECT_EQ(label->color, (Color{0, 1, 0, 1}));

    auto* probe = window->GetComponent<Probe>();
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->flag);
    EXPECT_EQ(probe->count, -3);
    // This is 2^53 + 1, which a double can't hold, so the check fails if the number passes through
    // a double on its way to the field.
    EXPECT_EQ(probe->big, 9007199254740993LL);
    EXPECT_EQ(probe->small, 200);
    // 1.5 and 0.25 have exact binary forms, so plain equality is enough here and on the next line.
    EXPECT_EQ(probe->speed, 1.5f);
    EXPECT_EQ(probe->ratio, 0.25);
    EXPECT_EQ(probe->title, "Tip");
    EXPECT_EQ(probe->mood, Mood::angry);
    EXPECT_EQ(probe->moodByNumber, Mood::sleepy);
    // 128 / 255 is about 0.502, which sets a channel scaled from a byte apart from the plain 0.5
    // expected on the next line.
    EXPECT_EQ(probe->tint, (Color{1, 128 / 255.0f, 0, 128 / 255.0f}));
    EXPECT_EQ(probe->tintList, (Color{0, 0.5f, 1, 1}));
    EXPECT_EQ(probe->size, (Vec2{3, 4}));
    EXPECT_EQ(probe->offset, (Vec3{1, 2, 7}));
    EXPECT_EQ(probe->numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(probe->palette, (std::vector<Color>{{0, 0, 0, 1}, {1, 1, 1, 0.5f}}));
    EXPECT_EQ(probe->reward.name, "gold");
    EXPECT_EQ(probe->reward.coins, 5);
    ASSERT_EQ(probe->rewards.size(), 2u);
    EXPECT_EQ(probe->rewards[1].name, "b");
    EXPECT_EQ(probe->rewards[1].coins, 0);
    EXPECT_EQ(probe->maybe, 4);
    // References point forward, to objects built after this component.
    EXPECT_EQ(probe->self.Get(), window);
    EXPECT_EQ(probe->panel.Get(), panel);
    EXPECT_EQ(probe->label.Get(), label);
    ASSERT_EQ(probe->items.size(), 3u);
    EXPECT_EQ(probe->items[0].Get(), panel);
    EXPECT_EQ(probe->items[1].Get(), caption);
    EXPECT_EQ(probe->items[2].Get(), window);
    // Compares with a second load, so it holds only if the store hands out the same asset again
    // instead of a fresh copy.
    EXPECT_EQ(probe->notes, assets.Load<TextAsset>("notes"));
    ASSERT_TRUE(probe->config);
    EXPECT_EQ(probe->config->json["speed"], 3);

    // Paths start at the template's root, wherever the component sits.
    auto* hiddenProbe = hidden->GetComponent<Probe>();
    ASSERT_TRUE(hiddenProbe);
    EXPECT_EQ(hiddenProbe->label.Get(), label);
    EXPECT_TRUE(logs.empty());
}

TEST_F(TemplateTest, AwakeRunsOnceAndSeesFieldsAndReferences) {
    SceneObject* parent = scene.CreateObject("Canvas");
    // With a parent given, the tree hangs below Canvas instead of becoming a scene root.
    SceneObject* window = Instantiate(*TipWindow(), scene, parent, registry, assets);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Parent(), parent);
    // The label sits on a later object, yet the root's Awake already reads it;
    // the probe under the inactive object does not wake.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"Tip:Awake label=Hello notes=yes", "Tip:OnEnable"}));
}

TEST_F(TemplateTest, ARoutineLoadsATemplateByAddressAndBuildsIt) {
    // The engine brings its own scene and asset store, so the routine below uses those, but takes
    // the component types from the fixture's registry.
    Engine engine(EngineOptions{assettest::StoreRoot(), {}});
    SceneObject* built = nullptr;
    // The coroutine reaches engine and built through the lambda's captures, which are not copied
    // into its frame. The lambda is kept in a named local so that it is still there when the
    // routine resumes.
    auto open = [&]() -> Task<> {
        auto tip = co_await engine.Assets().LoadAddressedAsync<TemplateAsset>("TipWindow");
        if (tip) built = Instantiate(*tip, engine.GetScene(), nullptr, registry, engine.Assets());
    };
    engine.StartRoutine(open());
    // Starting the routine runs it as far as the load. The result arrives in the step below, so
    // nothing is built yet.
    EXPECT_FALSE(built);
    engine.Step(1.0 / 60);
    ASSERT_TRUE(built);
    // Looks the caption up from the scene and from the built root, and both paths must lead to the
    // same object.
    EXPECT_EQ(engine.GetScene().Find("TipWindow/panel/caption"), built->Find("panel/caption"));
}

// One malformed template and the error it must cause. An empty objectPath, component or field
// means that the error must leave that part empty too; the message check then skips it.
struct BrokenTemplate {
    const char* what;
    const char* json;
    const char* objectPath;
    const char* component;
    const char* field;
    const char* reason; // a part of it
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
    // bytes of the struct.
    friend void PrintTo(const BrokenTemplate& b, std::ostream* os) { *os << b.what; }
};

class BrokenTemplates : public TemplateTest, public ::testing::WithParamInterface<BrokenTemplate> {};

TEST_P(BrokenTemplates, ThrowNamingTheSpotAndLeaveTheSceneAlone) {
    const BrokenTemplate& broken = GetParam();
    // Stands outside the try block, so even a root that is an array has to get through FromJson
    // and be refused by Instantiate.
    auto asset = TemplateAsset::FromJson(Json::parse(broken.json), "templates/Broken.json");
    // An empty parent gives a half-built tree a place to show up: any leftover child would be
    // counted below.
    SceneObject* parent = scene.CreateObject("Canvas");
    journal.Clear();

    try {
        Instantiate(*asset, scene, parent, registry, assets);
        // Returns from the test at once, so the checks after the catch block run only when a
        // TemplateError was caught.
        FAIL() << "no error";
    } catch (const TemplateError& e) {
        // The name comes from the asset's path, not from the JSON: the rows whose root has no
        // "name" expect "Broken" as well.
        EXPECT_EQ(e.TemplateName(), "Broken");
        EXPECT_EQ(e.ObjectPath(), broken.objectPath);
        EXPECT_EQ(e.ComponentType(), broken.component);
        EXPECT_EQ(e.Field(), broken.field);
        EXPECT_NE(e.Reason().find(broken.reason), std::string::npos) << e.Reason();
        std::string message = e.what();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with test.
        EXPECT_EQ(message.rfind("Template \"Broken\"", 0), 0u) << message;
        // Each part the error names appears in its message.
        std::vector<std::string> parts;
        // A first character of zero marks an empty part, which is left out. For the UnknownField
        // row the parts are object "Broken", component "Label" and "fontSiz": with its colon and
        // space.
        if (*broken.objectPath) parts.push_back(std::string("object \"") + broken.objectPath + "\"");
        if (*broken.component) parts.push_back(std::string("component \"") + broken.component + "\"");
        if (*broken.field) parts.push_back(std::string("\"") + broken.field + "\": ");
        for (const auto& part : parts) EXPECT_NE(message.find(part), std::string::npos) << message;
    }
    EXPECT_EQ(parent->ChildCount(), 0u);
    // The one root left is the Canvas made above.
    EXPECT_EQ(scene.RootObjects().size(), 1u);
    // The streamed text is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(journal.lines.empty()) << "no lifecycle step ran: " << journal.lines.front();
}

// Each root carries a healthy Probe first, so a tree adopted by mistake would
// show up as an Awake in the journal.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenTemplates,
    ::testing::Values(
        BrokenTemplate{"UnknownType",
                       R"({"name": "Broken", "components": [{"type": "Probe"}],
                           "children": [{"name": "bg", "components": [{"type": "Imag"}]}]})",
                       "Broken/bg", "Imag", "", "unknown component type"},
        BrokenTemplate{"UnknownField",
                       R"({"name": "Broken", "components": [{"type": "Probe"}, {"type": "Label", "fontSiz": 3}]})",
                       "Broken", "Label", "fontSiz", "unknown field"},
        BrokenTemplate{"WrongType",
                       R"({"name": "Broken", "components": [{"type": "Probe"}],
                           "children": [{"name": "bg", "children": [
                               {"name": "txt", "components": [{"type": "Label", "fontSize": "big"}]}]}]})",
                       "Broken/bg/txt", "Label", "fontSize", "expected an integer, got a string"},
        BrokenTemplate{"NoObjectAtReference",
                       R"({"name": "Broken", "components": [{"type": "Probe", "panel": "bg/nothing"}],
                           "children": [{"name": "bg"}]})",
                       "Broken", "Probe", "panel", "no object \"bg/nothing\""},
        BrokenTemplate{"ReferencedObjectLacksComponent",
                       R"({"name": "Broken", "components": [{"type": "Probe", "label": "bg"}],
                           "children": [{"name": "bg"}]})",
                       "Broken", "Probe", "label", "object \"bg\" has no Label component"},
        BrokenTemplate{"ReferenceInAList",
                       R"({"name": "Broken", "components": [{"type": "Probe", "items": [".", "gone"]}]})", "Broken",
                       "Probe", "items[1]", "no object \"gone\""},
        BrokenTemplate{"MissingAsset", R"({"name": "Broken", "components": [{"type": "Probe", "notes": "nowhere"}]})",
                       "Broken", "Probe", "notes", "missing asset \"nowhere\""},
        BrokenTemplate{"UnknownObjectKey",
                       R"({"name": "Broken", "components": [{"type": "Probe"}],
                           "children": [{"name": "bg", "colour": "#fff"}]})",
                       "Broken/bg", "", "colour", "unknown key"},
        BrokenTemplate{"WrongObjectKeyType",
                       R"({"name": "Broken", "components": [{"type": "Probe"}], "position": "here"})", "Broken", "",
                       "position", "expected [x, y] or [x, y, z], got a string"},
        BrokenTemplate{"UnknownRectKey",
                       R"({"name": "Broken", "components": [{"type": "Probe"}], "rect": {"pivt": [0, 0]}})", "Broken",
                       "", "rect.pivt", "unknown key"},
        BrokenTemplate{"ChildWithoutName",
                       R"({"name": "Broken", "components": [{"type": "Probe"}], "children": [{"active": true}]})",
                       "Broken", "", "children[0]", "missing \"name\""},
        BrokenTemplate{"ComponentWithoutType",
                       R"({"name": "Broken", "components": [{"type": "Probe"}, {"text": "x"}]})", "Broken", "",
                       "components[1]", "\"type\""},
        BrokenTemplate{"ComponentsNotAList", R"({"name": "Broken", "components": {"type": "Probe"}})", "Broken", "",
                       "components", "expected an array, got an object"},
        BrokenTemplate{"RootWithoutName", R"({"components": [{"type": "Probe"}]})", "", "", "", "missing \"name\""},
        BrokenTemplate{"RootNotAnObject", R"([1, 2])", "", "", "", "expected an object, got an array"}),
    [](const ::testing::TestParamInfo<BrokenTemplate>& paramInfo) { return std::string(paramInfo.param.what); });

TEST_F(TemplateTest, TryInstantiateLogsAndReturnsNull) {
    // The path has no .json ending here, yet the message below names the template "Broken" just as
    // it does for paths with the ending.
    auto asset = TemplateAsset::FromJson(Json::parse(R"({"name": "Broken", "components": [{"type": "Nope"}]})"),
                                         "templates/Broken");
    EXPECT_EQ(TryInstantiate(*asset, scene, nullptr, registry, assets), nullptr);
    // An ASSERT, because the next lines index the first entry.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].kind, LogKind::Error);
    // Pins the whole message. The fault lies in the component type itself, so no field part stands
    // between the component and the reason.
    EXPECT_EQ(logs[0].text, "Template \"Broken\": object \"Broken\" component \"Nope\": unknown component type");
    EXPECT_TRUE(scene.RootObjects().empty());
}

} // namespace
