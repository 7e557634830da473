/*
 * Checks that a template included by another can be given values, and that a bad value is blamed
 * on the file that wrote it. The fixture writes small template files to a temporary folder, and an
 * asset store rooted there finds them when an include entry names them. Each outer template is a
 * JSON string that Build parses and instantiates into the fixture's scene, so included files are
 * loaded along the way. The passing tests look up objects by path and compare component fields,
 * while the parameterized test at the end expects a TemplateError and an empty scene.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AssetTestSupport.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/json/RecordJson.h"
#include "engine/scene/Scene.h"
#include "support/TestWorld.h"

using namespace engine;
using assettest::Label;
using assettest::Mood;
using assettest::Probe;
using Json = nlohmann::ordered_json;

namespace {

// One parameter for each kind of place a value can go: a component's text,
// number, colour, enum and object reference, an element of a record list,
// and an object's own key.
constexpr const char* tagTemplate = R"({"name": "Tag",
  "params": {"caption": "?", "size": 12, "tint": "#ff0000", "mood": "calm", "target": "icon", "shown": true},
  "components": [{"type": "Probe", "title": {"$param": "caption"}, "mood": {"$param": "mood"},
                  "panel": {"$param": "target"}, "rewards": [{"name": {"$param": "caption"}, "coins": 3}]}],
  "children": [
    {"name": "icon", "active": {"$param": "shown"},
     "components": [{"type": "Label", "text": {"$param": "caption"}, "fontSize": {"$param": "size"},
                     "color": {"$param": "tint"}}]},
    {"name": "other"}]})";

// Hands its own parameter on to the template it includes.
constexpr const char* panelTemplate = R"({"name": "Panel", "params": {"title": "panel"},
  "children": [{"name": "tag", "template": "templates/Tag", "with": {"caption": {"$param": "title"}}}]})";

// GoogleTest makes a new fixture for each test and each parameterized case, so no loaded template
// or scene object carries over from one to the next.
class TemplateParamsTest : public ::testing::Test {
protected:
    // Component types and files must both be in place before the first Build, which looks up
    // component types in the registry and included files in the store.
    void SetUp() override {
        assettest::RegisterTestComponents(registry, journal);
        std::filesystem::create_directories(dir.path / "templates");
        dir.Write("templates/Tag.json", tagTemplate);
        dir.Write("templates/Panel.json", panelTemplate);
        // Has no "params" at all, which gets another message than a list of parameters lacking the
        // given name.
        dir.Write("templates/Plain.json", R"({"name": "Plain", "components": [{"type": "Label"}]})");
        // Mistakes of the included file itself, whatever its includer gives.
        dir.Write("templates/Undeclared.json", R"({"name": "Undeclared", "params": {"a": 1},
            "components": [{"type": "Label", "fontSize": {"$param": "b"}}]})");
        // The default of "size" is text where fontSize needs an integer. "a" is declared but used
        // nowhere, so an includer can give it properly and the failure still comes from the
        // default.
        dir.Write("templates/BadDefault.json", R"({"name": "BadDefault", "params": {"a": 1, "size": "big"},
            "children": [{"name": "t", "components": [{"type": "Label", "fontSize": {"$param": "size"}}]}]})");
        // A parameter use may hold nothing beside its "$param" key; the extra "or" makes this one
        // malformed.
        dir.Write("templates/Malformed.json", R"({"name": "Malformed", "params": {"a": 1},
            "components": [{"type": "Label", "fontSize": {"$param": "a", "or": 2}}]})");
        dir.Write("templates/ParamsList.json", R"({"name": "ParamsList", "params": ["a"]})");
    }

    // Throws TemplateError when the template or one it includes is wrong. The path given to
    // FromJson only labels the asset: no Outer.json is ever written. The null parent makes the
    // result a root object of the scene.
    SceneObject* Build(const std::string& json) {
        auto asset = TemplateAsset::FromJson(Json::parse(json), "templates/Outer.json");
        return Instantiate(*asset, scene, nullptr, registry, assets);
    }

    testsupport::Journal journal;
    testsupport::TempDir dir;
    ComponentRegistry registry;
    MainThreadQueue queue;
    // Built from dir and queue, so both must stay declared above it.
    AssetStore assets{dir.path.string(), queue};
    // Declared last and so destroyed first, while the registry, the store and the journal that the
    // components were registered with still exist.
    Scene scene;
};

// Three includes of one template stand side by side, so a value leaking from one instance into the
// next, or into the cached defaults, would show.
TEST_F(TemplateParamsTest, EachInstanceTakesItsOwnValuesAndKeepsTheDefaultsOfTheRest) {
    SceneObject* outer = Build(R"({"name": "Outer", "children": [
        {"name": "daily", "template": "templates/Tag",
         "with": {"caption": "Daily", "size": 22, "tint": "#00ff00", "mood": "angry", "target": "other", "shown": false}},
        {"name": "tasks", "template": "templates/Tag", "with": {"caption": "Tasks"}},
        {"name": "bare", "template": "templates/Tag"}]})");
    ASSERT_TRUE(outer);

    SceneObject* daily = outer->Find("daily");
    ASSERT_TRUE(daily);
    auto* label = daily->Find("icon")->GetComponent<Label>();
    auto* probe = daily->GetComponent<Probe>();
    EXPECT_EQ(label->text, "Daily");
    EXPECT_EQ(label->fontSize, 22);
    // "#00ff00" names no alpha, and the colour comes out opaque.
    EXPECT_EQ(label->color, (Color{0, 1, 0, 1}));
    EXPECT_FALSE(daily->Find("icon")->ActiveSelf());
    EXPECT_EQ(probe->title, "Daily");
    EXPECT_EQ(probe->mood, Mood::angry);
    EXPECT_EQ(probe->panel.Get(), daily->Find("other")) << "a reference given from outside still resolves inside";
    ASSERT_EQ(probe->rewards.size(), 1u);
    EXPECT_EQ(probe->rewards[0].name, "Daily");
    // The plain number beside the parameter in the same record is kept as written.
    EXPECT_EQ(probe->rewards[0].coins, 3);

    SceneObject* tasks = outer->Find("tasks");
    auto* tasksLabel = tasks->Find("icon")->GetComponent<Label>();
    EXPECT_EQ(tasksLabel->text, "Tasks");
    EXPECT_EQ(tasks->GetComponent<Probe>()->title, "Tasks");
    EXPECT_EQ(tasksLabel->fontSize, 12) << "default";
    EXPECT_EQ(tasksLabel->color, (Color{1, 0, 0, 1})) << "default";
    EXPECT_TRUE(tasks->Find("icon")->ActiveSelf()) << "default";
    EXPECT_EQ(tasks->GetComponent<Probe>()->panel.Get(), tasks->Find("icon")) << "default";

    EXPECT_EQ(outer->Find("bare/icon")->GetComponent<Label>()->text, "?");
}

// With no include entry there is no "with" either, so the defaults must apply in Instantiate
// itself.
TEST_F(TemplateParamsTest, ATemplateBuiltOnItsOwnUsesItsDefaults) {
    auto tag = assets.Load<TemplateAsset>("templates/Tag");
    ASSERT_TRUE(tag);
    SceneObject* root = Instantiate(*tag, scene, nullptr, registry, assets);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Find("icon")->GetComponent<Label>()->text, "?");
    EXPECT_EQ(root->GetComponent<Probe>()->title, "?");
}

// "Rain" goes in as Panel's title, which Panel passes to Tag as the caption, and ends as the
// icon's text. For "kept", Panel passes on its own default, "panel", which counts as a given value
// and so wins over Tag's "?".
TEST_F(TemplateParamsTest, AValueIsHandedOnThroughAnIncludedTemplatesOwnInclude) {
    SceneObject* outer = Build(R"({"name": "Outer", "children": [
        {"name": "given", "template": "templates/Panel", "with": {"title": "Rain"}},
        {"name": "kept", "template": "templates/Panel"}]})");
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->Find("given/tag/icon")->GetComponent<Label>()->text, "Rain");
    EXPECT_EQ(outer->Find("kept/tag/icon")->GetComponent<Label>()->text, "panel");
}

// Components on the include entry belong to the including file: they come
// after the included root's own and their references resolve out there.
TEST_F(TemplateParamsTest, ComponentsOfTheIncludeEntryJoinTheIncludedRoot) {
    SceneObject* outer = Build(R"({"name": "Outer", "children": [
        {"name": "tag", "template": "templates/Tag", "with": {"caption": "Feed"},
         "components": [{"type": "Probe", "title": "added", "panel": ".", "label": "tag/icon"}]}]})");
    ASSERT_TRUE(outer);
    SceneObject* tag = outer->Find("tag");
    std::vector<Probe*> probes = tag->GetComponents<Probe>();
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0]->title, "Feed");
    EXPECT_EQ(probes[1]->title, "added");
    // "." is the root of the file the component is written in, Outer, and not the object the
    // component sits on.
    EXPECT_EQ(probes[1]->panel.Get(), outer);
    EXPECT_EQ(probes[1]->label.Get(), tag->Find("icon")->GetComponent<Label>());
}

struct BadValue {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* what;
    const char* include; // the include entry, named "x", in templates/Outer
    // The template expected to be blamed: Outer for a bad given value, the included one for its
    // own mistake.
    const char* templateName;
    // Starts at the root of the blamed template, so a mistake inside BadDefault is at
    // "BadDefault/t", with no trace of "Outer/x".
    const char* objectPath;
    // "with." and the parameter's name for a value the includer gave, otherwise the field or key
    // at fault in the included file.
    const char* field;
    const char* reason; // a part of the reason
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadValues : public TemplateParamsTest, public ::testing::WithParamInterface<BadValue> {};

TEST_P(BadValues, NameTheFileAndThePathAndLeaveTheSceneAlone) {
    const BadValue& bad = GetParam();
    try {
        // The case's text is spliced in after the name, so it must be bare key and value pairs
        // without braces of their own.
        Build(std::string(R"({"name": "Outer", "children": [{"name": "x", )") + bad.include + "}]}");
        // FAIL returns from the test, so the scene check below runs only after a TemplateError was
        // caught.
        FAIL() << "no error";
    } catch (const TemplateError& e) {
        EXPECT_EQ(e.TemplateName(), bad.templateName) << e.what();
        EXPECT_EQ(e.ObjectPath(), bad.objectPath) << e.what();
        EXPECT_EQ(e.Field(), bad.field) << e.what();
        EXPECT_NE(e.Reason().find(bad.reason), std::string::npos) << e.what();
    }
    // Outer is built without a parent, so a half-built tree left behind by the failure would be
    // listed here.
    EXPECT_TRUE(scene.RootObjects().empty());
}

// In HandedOn the number passes through Panel and fails only in Tag, yet the blame goes back to
// "with.title" in Outer, where it was written; the reason still names Tag. TextAsNumber reports
// the Probe's title although the icon's Label uses the caption too, so an object's own components
// are expected to be checked before its children.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadValues,
    ::testing::Values(
        // The includer's mistakes: its file, its entry, the value's name.
        BadValue{"UnknownName", R"("template": "templates/Tag", "with": {"colour": 1})", "Outer", "Outer/x",
                 "with.colour", "\"templates/Tag\" has no parameter \"colour\" (its \"params\" has: caption, size"},
        BadValue{"NoParamsDeclared", R"("template": "templates/Plain", "with": {"caption": "a"})", "Outer", "Outer/x",
                 "with.caption", "it declares no \"params\""},
        BadValue{"WithNotAnObject", R"("template": "templates/Tag", "with": ["caption"])", "Outer", "Outer/x", "with",
                 "expected an object, got an array"},
        BadValue{"TextAsNumber", R"("template": "templates/Tag", "with": {"caption": 5})", "Outer", "Outer/x",
                 "with.caption",
                 "expected a string, got a number (in \"templates/Tag\" at object \"Tag\" component \"Probe\" field "
                 "\"title\")"},
        BadValue{"NumberAsText", R"("template": "templates/Tag", "with": {"size": "big"})", "Outer", "Outer/x",
                 "with.size", "object \"Tag/icon\" component \"Label\" field \"fontSize\""},
        BadValue{"BadColour", R"("template": "templates/Tag", "with": {"tint": "red"})", "Outer", "Outer/x",
                 "with.tint", "a colour"},
        BadValue{"UnknownEnum", R"("template": "templates/Tag", "with": {"mood": "happy"})", "Outer", "Outer/x",
                 "with.mood", "unknown value \"happy\""},
        BadValue{"ReferenceToNothing", R"("template": "templates/Tag", "with": {"target": "nope"})", "Outer", "Outer/x",
                 "with.target", "no object \"nope\""},
        BadValue{"ObjectKey", R"("template": "templates/Tag", "with": {"shown": "yes"})", "Outer", "Outer/x",
                 "with.shown",
                 "expected a boolean, got a string (in \"templates/Tag\" at object \"Tag/icon\" key "
                 "\"active\")"},
        BadValue{"HandedOn", R"("template": "templates/Panel", "with": {"title": 5})", "Outer", "Outer/x", "with.title",
                 "expected a string, got a number (in \"templates/Tag\""},
        // The included file's own mistakes stay its own, even beside given values.
        BadValue{"UndeclaredUse", R"("template": "templates/Undeclared", "with": {"a": 2})", "Undeclared", "Undeclared",
                 "fontSize", "no parameter \"b\" declared (\"params\" has: a)"},
        BadValue{"BadDefault", R"("template": "templates/BadDefault", "with": {"a": 2})", "BadDefault", "BadDefault/t",
                 "fontSize", "expected an integer, got a string"},
        BadValue{"MalformedUse", R"("template": "templates/Malformed")", "Malformed", "Malformed", "fontSize",
                 "a parameter is written {\"$param\": \"name\"}"},
        BadValue{"ParamsNotAnObject", R"("template": "templates/ParamsList")", "ParamsList", "ParamsList", "params",
                 "expected an object, got an array"}),
    [](const ::testing::TestParamInfo<BadValue>& paramInfo) { return std::string(paramInfo.param.what); });

} // namespace
