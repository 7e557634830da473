#pragma once
#include <functional>
#include <string>

#include "engine/async/Task.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Button;
class ComponentRegistry;
class Text;
class TweenAnimation;
} // namespace engine

// The one short message shown on top of everything. It starts hidden, comes
// up with its authored tween, and closes by playing that tween backwards.
class TipWindow : public engine::Component {
public:
    engine::Handle<engine::TweenAnimation> tweenAnimation;
    engine::Handle<engine::Text> txt_msg;
    // A tap on it hides the tip, so a tip shown without a time can be dismissed.
    engine::Handle<engine::Button> btn_close;

    // Set when the tip is created, cleared only when that tip is destroyed.
    static TipWindow* Instance;

    ~TipWindow() override;

    // Shows `msg`; with `time` > 0 the tip hides itself after that much game
    // time. `callback` runs once the tip has closed.
    void Show(const std::string& msg, float time = 0, std::function<void()> callback = {});
    void Hide();
    // Bound to the end of the backward play.
    void CloseCallBack();

    bool IsClosing() const { return closing; }

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Fields(engine::FieldBinder& b) override;

private:
    engine::Task<void> HideAfter(float time, int showId);

    std::function<void()> action;
    // Counts Show calls: a timed hide belongs to the Show that started it.
    int shows = 0;
    bool closing = false;
};

void RegisterTipWindow(engine::ComponentRegistry& registry);
