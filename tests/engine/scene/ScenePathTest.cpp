/*
 * Looks up paths in one fixed object tree and compares the results, by pointer, with the objects
 * the fixture stored while building it. The tree is rebuilt for each test, so a test may destroy
 * part of it without affecting the next. Tables cover scene-wide lookups and malformed paths; the
 * other tests cover searches that start at an object, searches that return all matches, and
 * lookups after a destroy.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/runtime/Engine.h"
#include "engine/scene/ScenePath.h"

using engine::SceneObject;

namespace {

// UIRoot
//   BackgroundUI/ScenceUI/{mainRoot (empty), btn_rain}
//   windows/MainUIWindow (inactive)/mainRoot/{btn_rain, txt_currLv}
//   StaticUI/{PrizeWindow/panel/panel/collectNoAdBtn, TipWindow/label}
// TipWindow (top level, no label)
// QuillonCallbackManager (persistent)
class ScenePathTest : public ::testing::Test {
protected:
    // Creation order is part of the expectations, since results come in depth-first order.
    // BackgroundUI is made before windows, so "//btn_rain" gives scence/btn_rain, and UIRoot is
    // made before the top-level TipWindow, so a search at any depth meets the static one first.
    ScenePathTest() {
        SceneObject* root = Add("UIRoot", nullptr);
        SceneObject* scence = Add("ScenceUI", Add("BackgroundUI", root));
        Add("mainRoot", scence, "scence/mainRoot");
        Add("btn_rain", scence, "scence/btn_rain");
        SceneObject* window = Add("MainUIWindow", Add("windows", root));
        window->SetActive(false);
        SceneObject* mainRoot = Add("mainRoot", window, "window/mainRoot");
        Add("btn_rain", mainRoot, "window/btn_rain");
        Add("txt_currLv", mainRoot);
        SceneObject* statics = Add("StaticUI", root);
        SceneObject* outerPanel = Add("panel", Add("PrizeWindow", statics), "outer panel");
        Add("collectNoAdBtn", Add("panel", outerPanel, "inner panel"));
        Add("label", Add("TipWindow", statics, "static TipWindow"), "static label");
        Add("TipWindow", nullptr, "top TipWindow");
        scene.DontDestroyOnLoad(Add("QuillonCallbackManager", nullptr));
    }

    // Stores the new object under `key`, or under its name when no key is given. A second object
    // with the same key would replace the first in the map, so names that occur twice, such as
    // btn_rain and panel, get keys of their own.
    SceneObject* Add(const std::string& name, SceneObject* parent, std::string key = {}) {
        SceneObject* o = scene.CreateObject(name, parent);
        objects[key.empty() ? name : key] = o;
        return o;
    }
    // An empty key means "no object" and gives nullptr, which lets a table row expect a miss. A
    // mistyped key throws from map::at instead of passing as one.
    SceneObject* At(const std::string& key) const { return key.empty() ? nullptr : objects.at(key); }

    engine::Engine engine;
    // Refers into `engine`, so it must stay declared after it: members are initialised in
    // declaration order.
    engine::Scene& scene = engine.GetScene();
    std::map<std::string, SceneObject*> objects;
};

TEST_F(ScenePathTest, SceneTable) {
    struct Case {
        const char* path;
        const char* expected; // key, "" for none
    };
    const Case cases[] = {
        {"UIRoot", "UIRoot"},
        {"UIRoot/windows/MainUIWindow", "MainUIWindow"}, // inactive ones too
        {"UIRoot/windows/MainUIWindow/mainRoot/txt_currLv", "txt_currLv"},
        {"MainUIWindow//btn_rain", "window/btn_rain"}, // leading name deep in the UI root
        {"UIRoot//btn_rain", "scence/btn_rain"},       // first in depth-first order
        {"//btn_rain", "scence/btn_rain"},
        {"UIRoot//PrizeWindow//collectNoAdBtn", "collectNoAdBtn"},
        {"windows/MainUIWindow", "MainUIWindow"},
        {"mainRoot/txt_currLv", "txt_currLv"}, // the first mainRoot has no such child
        {"TipWindow", "top TipWindow"},        // top level before the earlier deep one
        {"//TipWindow", "static TipWindow"},
        {"TipWindow/label", "static label"},                  // no full match at the top: anywhere
        {"QuillonCallbackManager", "QuillonCallbackManager"}, // persistent objects too
        {"UIRoot/btn_rain", ""},                              // "/" is a direct child only
        {"MainUIWindow/btn_rain", ""},
        {"UIRoot//nothing", ""},
        {"Nope", ""},
        {"txt_currLv//mainRoot", ""}, // "//" looks below, never above
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::FindPath(scene, c.path), At(c.expected)) << c.path;
        // Rows that expect no object are still well formed, so CheckPath has no complaint about
        // them either.
        EXPECT_EQ(engine::CheckPath(c.path), "") << c.path;
    }
}

TEST_F(ScenePathTest, MalformedPathsFindNothingAndSayWhy) {
    struct Case {
        const char* path;
        const char* says;
    };
    const Case cases[] = {
        {"", "empty"},
        {"/", "single '/'"},
        {"//", "ends with '/'"},
        {"/UIRoot", "single '/'"},
        {"UIRoot/", "ends with '/'"},
        {"UIRoot//", "ends with '/'"},
        {"UIRoot///btn_rain", "empty name"},
        {"UIRoot/windows///MainUIWindow", "empty name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::FindPath(scene, c.path), nullptr) << c.path;
        EXPECT_EQ(engine::FindPath(*At("UIRoot"), c.path), nullptr) << c.path;
        EXPECT_TRUE(engine::FindAllPath(scene, c.path).empty()) << c.path;
        std::string error = engine::CheckPath(c.path);
        // Matches a fragment of the message, so the wording around it is free to change.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.path << ": " << error;
    }
}

TEST_F(ScenePathTest, FromAnObjectLooksOnlyBelowIt) {
    SceneObject& root = *At("UIRoot");
    SceneObject& window = *At("MainUIWindow");
    EXPECT_EQ(engine::FindPath(root, "windows/MainUIWindow"), &window);
    EXPECT_EQ(engine::FindPath(root, "btn_rain"), At("scence/btn_rain")) << "a leading name falls back to any depth";
    EXPECT_EQ(engine::FindPath(window, "btn_rain"), At("window/btn_rain"));
    EXPECT_EQ(engine::FindPath(window, "//mainRoot"), At("window/mainRoot"));
    EXPECT_EQ(engine::FindPath(root, "UIRoot"), nullptr) << "the start itself is not below itself";
    EXPECT_EQ(engine::FindPath(window, "collectNoAdBtn"), nullptr);
    EXPECT_EQ(engine::FindPath(*At("StaticUI"), "TipWindow/label"), At("static label"));
}

TEST_F(ScenePathTest, FindAllInSearchOrderEachOnce) {
    using List = std::vector<SceneObject*>;
    EXPECT_EQ(engine::FindAllPath(scene, "//btn_rain"), (List{At("scence/btn_rain"), At("window/btn_rain")}));
    EXPECT_EQ(engine::FindAllPath(scene, "//mainRoot"), (List{At("scence/mainRoot"), At("window/mainRoot")}));
    // Reached through the outer and the inner panel.
    EXPECT_EQ(engine::FindAllPath(scene, "//panel//collectNoAdBtn"), (List{At("collectNoAdBtn")}));
    // Top-level matches exist, so the deep TipWindow is not added.
    EXPECT_EQ(engine::FindAllPath(scene, "TipWindow"), (List{At("top TipWindow")}));
    // A leading "//" gives the top level no preference, so both TipWindows are returned, unlike
    // the plain name above.
    EXPECT_EQ(engine::FindAllPath(scene, "//TipWindow"), (List{At("static TipWindow"), At("top TipWindow")}));
    EXPECT_EQ(engine::FindAllPath(*At("UIRoot"), "//panel"), (List{At("outer panel"), At("inner panel")}));
}

TEST_F(ScenePathTest, DestroyedObjectsAreGoneAfterTheFrame) {
    scene.Destroy(At("MainUIWindow"));
    // Destroy is deferred to the end of the frame, so a step has to run before the lookups.
    // Afterwards `objects` still holds the old pointers for the window and its children; compare
    // only with survivors.
    engine.Step(1.0 / 60);
    EXPECT_EQ(engine::FindPath(scene, "MainUIWindow//btn_rain"), nullptr);
    EXPECT_EQ(engine::FindPath(scene, "//btn_rain"), At("scence/btn_rain"));
}

} // namespace
