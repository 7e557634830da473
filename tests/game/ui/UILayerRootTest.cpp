/*
 * Runs the UI root component and the background mask in a small UI world and checks what they do
 * to the scene tree. The fixture registers the component types, builds the root from an inline
 * JSON template and finds its layers by name, while two callbacks collect warnings and creation
 * announcements. The current root is reached through a static instance pointer, so opening and
 * hiding the mask are static calls whose effect is read from the mask object. The BgMask test
 * needs no root: it sends pointer input to an image and reads a log of listener calls.
 */
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/ui/UIComponents.h"
#include "engine/ui/UiTestSupport.h"
#include "game/ui/BgMask.h"
#include "game/ui/UILayerRoot.h"

using namespace uitest;

namespace {

// The start-up scene's UI root as its template builds it: the root
// component, its layers and a full-screen mask that starts hidden.
class UILayerRootTest : public UiWorld {
public:
    UILayerRootTest() {
        // Both callbacks are in place before the template is instantiated, because the root
        // announces itself during creation; connected later, the announced list would stay empty.
        listener = engine::Log::AddListener([this](const engine::LogMessage& m) {
            if (m.kind == engine::LogKind::Warning) warnings.push_back(m.text);
        });
        created = UILayerRoot::created.Connect([this](UILayerRoot& r) { announced.push_back(&r); });
        // The registry turns the "type" strings of the template into components, so both
        // registrations come before Instantiate.
        engine::RegisterUiComponents(registry);
        RegisterUILayerRootComponents(registry);
        auto asset = engine::TemplateAsset::FromJson(nlohmann::ordered_json::parse(R"({
          "name": "Root", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          "components": [{"type": "UILayerRoot", "root": "windows", "MaskGo": "Mask", "FrontUI": "FrontUI",
                          "BackgroundUI": "BackgroundUI", "StaticUI": "StaticUI"}],
          "children": [
            {"name": "windows", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
            {"name": "BackgroundUI", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
            {"name": "FrontUI", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
            {"name": "StaticUI", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
            {"name": "Mask", "active": false, "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
             "components": [{"type": "Image", "color": "#00000080"}]}]})"),
                                                     "templates/Root.json");
        SceneObject* made = engine::Instantiate(*asset, scene(), canvas, registry, engine.Assets());
        root = made->GetComponent<UILayerRoot>();
        windows = made->Find("windows");
        front = made->Find("FrontUI");
        background = made->Find("BackgroundUI");
        mask = made->Find("Mask");
    }
    // Both callbacks capture this and write to member vectors, so they are taken off before the
    // members are destroyed.
    ~UILayerRootTest() override {
        created.Disconnect();
        engine::Log::RemoveListener(listener);
    }

    engine::ComponentRegistry registry;
    SceneObject *windows = nullptr, *front = nullptr, *background = nullptr, *mask = nullptr;
    UILayerRoot* root = nullptr;
    std::vector<UILayerRoot*> announced;
    std::vector<std::string> warnings;
    engine::Log::ListenerId listener = 0;
    engine::Connection created;
};

TEST_F(UILayerRootTest, CreationSetsTheInstanceAndSurvivesSceneChanges) {
    EXPECT_EQ(UILayerRoot::Instance, root);
    EXPECT_EQ(announced, (std::vector<UILayerRoot*>{root}));
    EXPECT_EQ(root->GetRootObject(), windows);
    EXPECT_EQ(root->UICamera.Get(), canvas->GetComponent<engine::Canvas>()) << "no object is named UICamera";
    EXPECT_EQ(root->GetDrawLayer(), nullptr) << "the root object itself has no layer";

    scene().UnloadScene();
    Frame();
    EXPECT_EQ(UILayerRoot::Instance, root) << "the whole UI tree is kept";
    EXPECT_NE(scene().Find("Canvas/Root/FrontUI"), nullptr);

    scene().Destroy(root->GetGameObject());
    Frame();
    EXPECT_EQ(UILayerRoot::Instance, nullptr) << "a destroyed root is not left behind";
}

TEST_F(UILayerRootTest, TheCameraComesFromTheObjectNamedLikeItsTag) {
    // The object named UICamera has to exist before Root2 gets its component: the lookup happens
    // as the component is added, with no frame in between.
    SceneObject* named = scene().CreateObject("UICamera");
    auto* other = named->AddComponent<engine::Canvas>();
    auto* second = scene().CreateObject("Root2")->AddComponent<UILayerRoot>();
    EXPECT_EQ(second->UICamera.Get(), other);
    EXPECT_EQ(UILayerRoot::Instance, second);
    EXPECT_EQ(second->GetDrawLayer(), nullptr);
    // The layer is added after a lookup that gave null and is still found, so a null result is not
    // remembered.
    auto* layer = second->GetGameObject()->AddComponent<engine::UILayer>();
    EXPECT_EQ(second->GetDrawLayer(), layer);
}

TEST_F(UILayerRootTest, PutInFrontUIResetsPlacementAndActivates) {
    // Starts in another layer, off centre, at a fifth of its size and inactive, so each check
    // below sees a value that the call had to change.
    SceneObject* window = Node("Window", {123, 45}, {300, 300}, background);
    window->GetTransform().SetLocalScale({0.2f, 0.2f, 1});
    window->SetActive(false);
    root->PutInFrontUI(window);
    EXPECT_EQ(window->Parent(), front);
    EXPECT_EQ(window->GetTransform().LocalPosition(), (engine::Vec3{0, 0, 0}));
    EXPECT_EQ(window->GetTransform().LocalScale(), (engine::Vec3{1, 1, 1}));
    EXPECT_TRUE(window->ActiveInHierarchy());
    root->PutInFrontUI(nullptr);
}

TEST_F(UILayerRootTest, ClearFrontUIDestroysEverythingBelowIt) {
    SceneObject* a = Node("a", {0, 0}, {10, 10}, front);
    Node("a1", {0, 0}, {10, 10}, a);
    Node("b", {0, 0}, {10, 10}, front)->SetActive(false);
    // A handle turns false once its object is destroyed, which shows here that the other layer is
    // left alone.
    engine::Handle<SceneObject> kept(Node("kept", {0, 0}, {10, 10}, background));
    root->ClearFrontUI();
    Frame();
    EXPECT_EQ(front->ChildCount(), 0u);
    EXPECT_TRUE(front->ActiveInHierarchy());
    EXPECT_TRUE(kept);
}

TEST_F(UILayerRootTest, TheMaskBlocksInputWhileOpen) {
    int clicks = 0;
    // The mask is the last child in the template and so lies over FrontUI, where this button sits;
    // a click on the button then reaches nothing.
    engine::Button* button = AddButton("button", {0, 0}, {200, 100}, clicks, front);
    Frame();
    UILayerRoot::OpenMask();
    EXPECT_TRUE(mask->ActiveSelf());
    EXPECT_EQ(ui.Input().ClickCentre(button->GetGameObject()), nullptr);
    UILayerRoot::HideMask();
    EXPECT_FALSE(mask->ActiveSelf());
    EXPECT_EQ(ui.Input().ClickCentre(button->GetGameObject()), button->GetGameObject());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(warnings, (std::vector<std::string>{"UICanvas Mask has opened!", "UICanvas Mask has closed!"}));

    // Without a root only the lines are written.
    scene().DestroyImmediate(root->GetGameObject());
    // root, front, mask and button now point to destroyed objects, so from here on just the
    // warnings can be checked: two from before plus this one make three.
    UILayerRoot::OpenMask();
    EXPECT_EQ(warnings.size(), 3u);
}

// Being a component ties the listener's life to its scene object, so destroying the object
// destroys the listener. It holds a reference to the log, which must outlive it.
class MaskListener : public engine::Component, public IUIBgMaskListener {
public:
    explicit MaskListener(std::vector<std::string>& log) : heard(log) {}
    void OnMaskPress(bool isPress) override { heard.push_back(isPress ? "press" : "release"); }
    void OnMaskClick() override { heard.push_back("click"); }
    std::vector<std::string>& heard;
};

class BgMaskTest : public UiWorld {};

TEST_F(BgMaskTest, TellsItsListenerOfPressesAndClicks) {
    SceneObject* bg = AddImage("bg", {0, 0}, {400, 400}, Color{0, 0, 0, 0.6f})->GetGameObject();
    auto* mask = bg->AddComponent<BgMask>();
    std::vector<std::string> heard;
    SceneObject* owner = scene().CreateObject("window");
    mask->SetListener(owner->AddComponent<MaskListener>(heard));
    Frame();
    // A click in place gives press, release and click. The second gesture is let go at y 600,
    // outside the 400 high image, so it gives press and release but no click: five entries in
    // total.
    ui.Input().Click({10, 10});
    ui.Input().PointerDown({0, 0});
    ui.Input().PointerUp({0, 600});
    EXPECT_EQ(heard, (std::vector<std::string>{"press", "release", "click", "press", "release"}));

    // A listener destroyed before the mask is simply not called.
    scene().DestroyImmediate(owner);
    ui.Input().Click({10, 10});
    EXPECT_EQ(heard.size(), 5u);
    mask->SetListener(nullptr);
    ui.Input().Click({10, 10});
}

} // namespace
