/*
 * Gives UI tests a live engine with a 720 by 1280 screen and one canvas, so a test can place
 * rectangles, step frames and ask what a point hits. The builders rest on one another: a button is
 * made on an image and an image on a placed node, which goes under the canvas when no parent is
 * given. The point queries go through the UI system's input and turn the object found into its
 * name, so tests compare plain strings.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/HitTester.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILayer.h"
#include "engine/ui/UISystem.h"

namespace uitest {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

constexpr double frame = 1.0 / 60;

// A rectangle of `size` centred at `centre` in `parent`.
inline SceneObject* PlaceNode(engine::Scene& scene, const std::string& name, Vec2 centre, Vec2 size,
                              SceneObject* parent) {
    SceneObject* o = scene.CreateObject(name, parent);
    auto& t = o->GetTransform();
    // Both anchors sit at the parent's middle, so the position is an offset from that middle and
    // the size delta is the full size, however large the parent is.
    t.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    t.SetPivot({0.5f, 0.5f});
    t.SetAnchoredPosition(centre);
    t.SetSizeDelta(size);
    return o;
}

// A running engine with one root canvas of the reference size that catches
// the pointer, and helpers to put rectangles on it.
class UiWorld : public ::testing::Test {
public:
    UiWorld() {
        // The echo setting is static and outlasts the fixture, so the destructor has to turn it on
        // again.
        engine::Log::SetEchoToStderr(false);
        ui.SetScreenSize({720, 1280});
        canvas = scene().CreateObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::CanvasScaler>();
        canvas->AddComponent<engine::HitTester>();
    }
    ~UiWorld() override { engine::Log::SetEchoToStderr(true); }

    engine::Scene& scene() { return engine.GetScene(); }
    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) engine.Step(frame);
    }

    // A rectangle of `size` centred at `centre` in its parent (the canvas
    // when none is given).
    SceneObject* Node(const std::string& name, Vec2 centre = {0, 0}, Vec2 size = {100, 100},
                      SceneObject* parent = nullptr) {
        return PlaceNode(scene(), name, centre, size, parent ? parent : canvas);
    }
    engine::Image* AddImage(const std::string& name, Vec2 centre, Vec2 size, Color color = Color::White(),
                            SceneObject* parent = nullptr) {
        auto* image = Node(name, centre, size, parent)->AddComponent<engine::Image>();
        image->SetColor(color);
        return image;
    }
    // A button on an image; `clicks` counts its clicks.
    engine::Button* AddButton(const std::string& name, Vec2 centre, Vec2 size, int& clicks,
                              SceneObject* parent = nullptr) {
        engine::Image* image = AddImage(name, centre, size, Color::White(), parent);
        auto* button = image->GetGameObject()->AddComponent<engine::Button>();
        // The handler keeps a reference to the caller's counter, so that variable must live as
        // long as clicks can arrive.
        button->onClick.Connect([&clicks] { ++clicks; }).Detach();
        return button;
    }
    // A drawing layer with its own sorting order (and a hit-tester, unless not).
    SceneObject* Layer(const std::string& name, int order, SceneObject* parent = nullptr, bool hitTester = true) {
        SceneObject* o = Node(name, {0, 0}, {0, 0}, parent);
        // Stretches the node from corner to corner. With the zero size delta given to Node, the
        // layer covers its parent exactly.
        o->GetTransform().SetAnchors({0, 0}, {1, 1});
        auto* layer = o->AddComponent<engine::UILayer>();
        layer->overrideSorting = true;
        layer->sortingOrder = order;
        if (hitTester) o->AddComponent<engine::HitTester>();
        return o;
    }
    // Makes an existing object a sorted layer and leaves its transform alone, where Layer creates
    // a new object.
    static void Lift(SceneObject* o, int order, bool hitTester = true) {
        auto* layer = o->AddComponent<engine::UILayer>();
        layer->overrideSorting = true;
        layer->sortingOrder = order;
        if (hitTester) o->AddComponent<engine::HitTester>();
    }
    std::string HitName(Vec2 p) {
        // A miss gives an empty string, so give objects names if a test must tell a hit from a
        // miss.
        engine::Graphic* g = ui.Input().Raycast(p);
        return g ? g->GetGameObject()->Name() : "";
    }
    std::string ClickName(Vec2 p) {
        SceneObject* o = ui.Input().Click(p);
        return o ? o->Name() : "";
    }

    engine::Engine engine;
    // Must stay below engine: members are built in the order of declaration, and this reference is
    // looked up from the finished engine.
    engine::UISystem& ui = engine::UISystem::Of(engine);
    SceneObject* canvas = nullptr;
};

} // namespace uitest
