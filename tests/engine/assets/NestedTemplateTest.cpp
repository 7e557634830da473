/*
 * Builds templates whose child nodes pull in other templates by path, and checks the resulting
 * scene objects, the errors raised for bad includes, and the depth limits on documents and on
 * built trees. The fixture parses JSON text into a TemplateAsset and instantiates it into its own
 * scene, while an AssetStore on the shared test folder resolves the includes. Failure tests also
 * look at the scene's root list, because a refused build has to leave it empty. The depth tests
 * write their templates into a temporary folder and read them through a second store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetTestSupport.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/json/RecordJson.h"
#include "engine/scene/Scene.h"
#include "support/TestWorld.h"

#include <filesystem>

using namespace engine;
using assettest::Label;
using assettest::Probe;
using Json = nlohmann::ordered_json;

namespace {

class NestedTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The echo setting is global to the log, so TearDown has to switch it back on for the
        // tests that follow.
        Log::SetEchoToStderr(false);
        assettest::RegisterTestComponents(registry, journal);
    }
    void TearDown() override { Log::SetEchoToStderr(true); }

    // The null parent makes the built tree a root of the scene. Errors from parsing or
    // instantiating leave as exceptions, which the failure tests catch.
    SceneObject* Build(const char* json) {
        auto asset = TemplateAsset::FromJson(Json::parse(json), "templates/Outer.json");
        return Instantiate(*asset, scene, nullptr, registry, assets);
    }

    testsupport::Journal journal;
    ComponentRegistry registry;
    MainThreadQueue queue;
    // Declared after the queue because its initializer takes the queue.
    AssetStore assets{assettest::StoreRoot(), queue};
    Scene scene;
};

TEST_F(NestedTemplateTest, IncludesTheTreeRenamedWithItsOwnReferencesAndOuterOverrides) {
    // Both children include the same template: the first gives nothing but a new name, the second
    // also overrides active and position. The paths in the Probe go through those new names into
    // the included trees.
    SceneObject* outer = Build(R"({"name": "Outer",
        "components": [{"type": "Probe", "title": "outer", "panel": "first/icon", "label": "second/icon"}],
        "children": [
          {"name": "first", "template": "templates/Badge"},
          {"name": "second", "template": "templates/Badge", "active": true, "position": [1, 2, 3]}]})");
    ASSERT_TRUE(outer);
    SceneObject* first = outer->Find("first");
    SceneObject* second = outer->Find("second");
    ASSERT_TRUE(first && second);
    // The included root keeps its own keys unless the node overrides them.
    EXPECT_FALSE(first->ActiveSelf());
    // The outer JSON gives no position for this node, so (5, 6, 0) has to come from the included
    // template.
    EXPECT_EQ(first->GetTransform().LocalPosition(), (Vec3{5, 6, 0}));
    EXPECT_TRUE(second->ActiveSelf());
    EXPECT_EQ(second->GetTransform().LocalPosition(), (Vec3{1, 2, 3}));
    // Each copy's reference points inside that copy.
    Probe* firstProbe = first->GetComponent<Probe>();
    Probe* secondProbe = second->GetComponent<Probe>();
    ASSERT_TRUE(firstProbe && secondProbe);
    // The two icons are different objects, so comparing pointers tells a reference kept per copy
    // from one shared by both.
    EXPECT_EQ(firstProbe->panel.Get(), first->Find("icon"));
    EXPECT_EQ(secondProbe->panel.Get(), second->Find("icon"));
    // Outer references reach into included trees.
    Probe* probe = outer->GetComponent<Probe>();
    EXPECT_EQ(probe->panel.Get(), first->Find("icon"));
    EXPECT_EQ(probe->label.Get(), second->Find("icon")->GetComponent<Label>());
}

// The text in what becomes the test's name suffix, so it must be unique and made of letters,
// digits or underscores. The field is compared exactly, the reason as a substring.
struct BrokenInclude {
    const char* what;
    const char* json;
    const char* field;
    const char* reason;
};

class BrokenIncludes : public NestedTemplateTest, public ::testing::WithParamInterface<BrokenInclude> {};

TEST_P(BrokenIncludes, FailWithoutTouchingTheScene) {
    try {
        Build(GetParam().json);
        // FAIL returns from the test at once, so the scene check below runs only after a
        // TemplateError was caught.
        FAIL() << "no error";
    } catch (const TemplateError& e) {
        EXPECT_EQ(e.Field(), GetParam().field);
        EXPECT_NE(e.Reason().find(GetParam().reason), std::string::npos) << e.what();
    }
    EXPECT_TRUE(scene.RootObjects().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenIncludes,
    ::testing::Values(
        BrokenInclude{"Missing", R"({"name": "Outer", "children": [{"name": "x", "template": "templates/Nope"}]})",
                      "template", "missing template \"templates/Nope\""},
        BrokenInclude{"NotAPath", R"({"name": "Outer", "children": [{"name": "x", "template": 3}]})", "template",
                      "expected an asset path"},
        BrokenInclude{
            "WithChildren",
            R"({"name": "Outer", "children": [{"name": "x", "template": "templates/Badge", "children": []}]})",
            "children", "not allowed"},
        BrokenInclude{"UnknownKey",
                      R"({"name": "Outer", "children": [{"name": "x", "template": "templates/Badge", "colour": 1}]})",
                      "colour", "unknown key"},
        BrokenInclude{"IncludesItself",
                      R"({"name": "Outer", "children": [{"name": "x", "template": "templates/Loop"}]})", "template",
                      "nest more than"}),
    [](const ::testing::TestParamInfo<BrokenInclude>& paramInfo) { return std::string(paramInfo.param.what); });

} // namespace

namespace {

// Objects `levels` deep, each the only child of the one before.
std::string DeepObjects(int levels) {
    // Written with loops rather than recursion, so 30000 levels cost no stack here. Each level
    // opens an object and an array, so the JSON nests 2 * levels + 1 deep: 100 levels give 201.
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"name": "n", "children": [)";
    text += R"({"name": "leaf"})";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text;
}

// A hostile or broken file nested thousands deep is refused before anything
// walks it, naming the file; the game goes on.
TEST(DeepDocuments, AreRefusedBeforeTheyAreWalked) {
    // The brackets are balanced, so depth alone can be the reason for refusal.
    EXPECT_THROW(ParseJsonDocument(std::string(30000, '[') + std::string(30000, ']')), JsonError);
    try {
        ParseJsonDocument(std::string(300, '[') + std::string(300, ']'));
        ADD_FAILURE() << "300 levels were read";
    } catch (const JsonError& e) {
        EXPECT_NE(std::string(e.what()).find("nested deeper than 256 levels"), std::string::npos) << e.what();
    }
    EXPECT_NO_THROW(ParseJsonDocument(std::string(200, '[') + std::string(200, ']')));
    // Found by fuzzing the record reader: a number past a double's range is
    // the reader's own error too, not an exception nobody catches.
    for (const char* text : {R"({"LastTimeTick": 639337e686722817803})", "[1e999999]", "-1e400"})
        EXPECT_THROW(ParseJsonDocument(text), JsonError) << text;

    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path / "templates");
    dir.Write("templates/Deep.json", DeepObjects(30000));
    std::vector<std::string> errors;
    Log::SetEchoToStderr(false);
    // The listener holds a reference to the local errors list, so it is removed before the first
    // ASSERT, which could return early.
    auto listener = Log::AddListener([&](const LogMessage& m) {
        if (m.kind == LogKind::Error) errors.push_back(m.text);
    });
    MainThreadQueue queue;
    AssetStore store(dir.path.string(), queue);
    // Load reports the failure as a null result and a logged error, where ParseJsonDocument
    // throws.
    EXPECT_EQ(store.Load<TemplateAsset>("templates/Deep"), nullptr);
    Log::RemoveListener(listener);
    Log::SetEchoToStderr(true);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("templates/Deep"), std::string::npos) << errors.back();
    EXPECT_NE(errors.back().find("nested deeper"), std::string::npos) << errors.back();
}

// Objects of one template and of the templates it includes count together.
TEST_F(NestedTemplateTest, ObjectsNestAtMostTheDocumentLimitAcrossIncludes) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path / "templates");
    // 100 levels a file, three files deep: each within the document limit, 300 together.
    std::string inner = DeepObjects(100);
    dir.Write("templates/C.json", inner);
    std::string middle = DeepObjects(100);
    // 16 is the length of the leaf object's text, so the replacement swaps exactly that object for
    // one that includes the next file.
    middle.replace(middle.find(R"({"name": "leaf"})"), 16, R"({"name": "leaf", "template": "templates/C"})");
    dir.Write("templates/B.json", middle);
    std::string outer = DeepObjects(100);
    outer.replace(outer.find(R"({"name": "leaf"})"), 16, R"({"name": "leaf", "template": "templates/B"})");
    MainThreadQueue otherQueue;
    AssetStore store(dir.path.string(), otherQueue);
    // The outermost template is parsed straight from the string, so no file is written for it. At
    // 201 JSON levels it passes the document check, which leaves the refusal to Instantiate.
    auto asset = TemplateAsset::FromJson(ParseJsonDocument(outer), "templates/A.json");
    try {
        Instantiate(*asset, scene, nullptr, registry, store);
        ADD_FAILURE() << "300 levels of objects were built";
    } catch (const TemplateError& e) {
        EXPECT_NE(std::string(e.what()).find("objects nest more than 256 deep"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(scene.RootObjects().empty());
    auto shallow = TemplateAsset::FromJson(ParseJsonDocument(middle), "templates/B.json");
    // The counterpart that must succeed: B's 100 objects plus C's 101 stay under 256, since B's
    // leaf becomes C's root.
    EXPECT_NE(Instantiate(*shallow, scene, nullptr, registry, store), nullptr) << "200 levels build";
}

} // namespace
