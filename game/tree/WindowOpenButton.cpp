/*
 * A click on the object's Button ends in OpenNamed, which starts an engine routine that waits for
 * the window manager. A missing Button or an empty name is logged and nothing opens.
 */
#include "game/tree/WindowOpenButton.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/Button.h"
#include "game/ui/UIManager.h"

namespace {

// The name is taken by value because the routine can outlive the caller's string.
engine::Task<void> OpenByName(std::string name, bool hideOld) {
    co_await UIManager::Instance().OpenWindowReturnWin(std::move(name), false, hideOld);
}

} // namespace

void WindowOpenButton::Fields(engine::FieldBinder& b) { b("windowName", windowName); }

void WindowOpenButton::Awake() {
    engine::Button* button = GetGameObject()->GetComponent<engine::Button>();
    if (!button) {
        engine::Log::Error("WindowOpenButton on \"" + GetGameObject()->Name() + "\": no Button on the object");
        return;
    }
    Listen(button->onClick, [this] { Open(); });
}

void WindowOpenButton::Open() {
    if (windowName.empty()) {
        engine::Log::Error("WindowOpenButton on \"" + GetGameObject()->Name() + "\": no window name");
        return;
    }
    OpenNamed(windowName, false);
}

void WindowOpenButton::OpenNamed(const std::string& name, bool hideOld) {
    // With no current engine the request is dropped.
    if (engine::Engine* engine = engine::Engine::Current()) engine->StartRoutine(OpenByName(name, hideOld));
}
