/*
 * Gives the effect tests a fixture that owns an engine with a canvas, steps it a whole number of
 * frames and exposes the resulting draw list and captured log. Tests configure components, call
 * Frames, then read either the component's state or Drawn, which reflects the latest frame.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/SkeletonAnimation.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UISystem.h"
#include "support/LogCapture.h"

namespace fxtest {

inline constexpr double frame = 1.0 / 60;

// A running engine with one reference-size canvas, stepped by hand at 1/60 s,
// collecting what is logged.
class FxWorld : public ::testing::Test {
protected:
    FxWorld() {
        ui.SetScreenSize({720, 1280});
        canvas = scene().CreateObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::CanvasScaler>();
    }

    engine::Scene& scene() { return engine.GetScene(); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.Step(frame);
    }

    // A stopped emitter with no emission of its own; tests turn on what they check.
    engine::ParticleSystem* Emitter(const std::string& name = "fx", engine::SceneObject* parent = nullptr) {
        engine::SceneObject* o = scene().CreateObject(name, parent ? parent : canvas);
        auto* ps = o->AddComponent<engine::ParticleSystem>();
        // A new system plays by itself, so this stops it and drops its particles before a test
        // configures it.
        ps->Stop(true);
        ps->emissionRate = 0;
        // Ten seconds outlasts the frame runs in the tests, so counts fall only where a test sets
        // a shorter life.
        ps->startLifetime = {10, 10};
        ps->startSpeed = {0, 0};
        return ps;
    }

    const std::vector<engine::DrawItem>& Drawn() const { return ui.LastDrawList().items; }
    static engine::Vec2 Centre(const engine::DrawItem& item) { return item.transform.Apply(item.rect.Center()); }

    bool Warned(const std::string& needle) const { return capture.Logged(needle, engine::LogKind::Warning); }

    engine::Engine engine;
    // Bound to the engine above, so it must stay declared after it.
    engine::UISystem& ui = engine::UISystem::Of(engine);
    engine::SceneObject* canvas = nullptr;
    testsupport::LogCapture capture;
    std::vector<engine::LogMessage>& logged = capture.messages;
};

} // namespace fxtest
