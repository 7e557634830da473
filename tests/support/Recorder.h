#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace testsupport {

// Shared journal of lifecycle calls, "name:Step".
struct Journal {
    std::vector<std::string> lines;
    void Add(const std::string& line) { lines.push_back(line); }
    void Clear() { lines.clear(); }
    // Lines containing `needle`, in order.
    std::vector<std::string> With(const std::string& needle) const {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.find(needle) != std::string::npos) out.push_back(l);
        return out;
    }
};

// Records every lifecycle step; optional hooks let a test act inside a step.
class Recorder : public engine::Component {
public:
    Recorder(Journal& log, std::string name) : journal(log), tag(std::move(name)) {}

    std::function<void()> onAwake, onEnable, onStart, onUpdate, onLateUpdate, onDisable, onDestroy;

    void Awake() override { Step("Awake", onAwake); }
    void OnEnable() override { Step("OnEnable", onEnable); }
    void Start() override { Step("Start", onStart); }
    void Update() override { Step("Update", onUpdate); }
    void LateUpdate() override { Step("LateUpdate", onLateUpdate); }
    void OnDisable() override { Step("OnDisable", onDisable); }
    void OnDestroy() override { Step("OnDestroy", onDestroy); }

    Journal& journal;
    std::string tag;

private:
    void Step(const char* name, const std::function<void()>& hook) {
        journal.Add(tag + ":" + name);
        if (hook) {
            auto copy = hook; // the hook may replace itself
            copy();
        }
    }
};

} // namespace testsupport
