/*
 * Common ground for the tween tests: a component with a colour to animate, and a fixture that owns
 * an engine and steps it by hand. Tests make objects with Make, run time with Frames, and read the
 * results from the objects, the manager or the captured log.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/IColorTarget.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenManager.h"
#include "support/LogCapture.h"

namespace tweentest {

inline constexpr double frame = 1.0 / 60;

// A stand-in for a UI graphic.
class ColorProbe : public engine::Component, public engine::IColorTarget {
public:
    // Public so that tests can read it directly. It starts as opaque white, so a fade is seen in
    // the alpha alone.
    engine::Color color = engine::Color::White();
    engine::Color GetColor() const override { return color; }
    void SetColor(engine::Color value) override { color = value; }
};

// A fresh engine per test, stepped by hand with a fixed 1/60 s.
class TweenFixture : public ::testing::Test {
protected:
    TweenFixture() {}

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            engine.Step(frame);
            // Raised after the step, so a callback running inside Step sees the number of finished
            // frames and adds 1 to get its own.
            ++framesRun;
        }
    }
    engine::SceneObject* Make(const std::string& name, engine::SceneObject* parent = nullptr) {
        return engine.GetScene().CreateObject(name, parent);
    }
    // Dereferences the current manager without a check, which relies on the fixture's engine being
    // alive.
    engine::TweenManager& Manager() { return *engine::TweenManager::Current(); }
    // Looks for the text anywhere inside a message, and counts only warnings.
    bool Warned(const std::string& needle) const {
        for (auto& m : logged)
            if (m.kind == engine::LogKind::Warning && m.text.find(needle) != std::string::npos) return true;
        return false;
    }

    engine::Engine engine;
    int framesRun = 0;
    testsupport::LogCapture capture;
    // Bound to a member of capture, so capture has to be declared before it.
    std::vector<engine::LogMessage>& logged = capture.messages;
};

} // namespace tweentest
