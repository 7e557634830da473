#pragma once
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/async/Task.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/TypeName.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "game/common/runtime/SingleModel.h"
#include "game/ui/WindowBase.h"

class UILayerRoot;

// Opens, stacks, finds and closes the game's full-screen windows. The list is
// bottom first: its last window is the top one, and list order is also the
// drawing order. A window comes from the addressed template named like its
// class. Main thread only.
class UIManager : public SingleModel<UIManager> {
public:
    // Where a window is first placed; the UI root sets both when it is made.
    engine::Handle<engine::SceneObject> root;
    engine::Handle<::UILayerRoot> UILayerRoot;

    // Starts with an empty list. The manager outlives engines (each test
    // makes its own), so Init also drops what an earlier engine left behind.
    void Init();
    int WindowCount() const;

    // Fire and forget: `onWindowAwake` gets the window once it is in front,
    // before its first frame.
    template <class T>
    void OpenWindow(std::function<void(T*)> onWindowAwake = {}, bool closeOld = false, bool hideOld = true);
    // Handles rather than pointers: the window may be gone by the time the
    // caller looks at it.
    template <class T>
    engine::Task<engine::Handle<T>> OpenWindowReturnWin(bool closeTop = false, bool hideTop = true);
    engine::Task<engine::Handle<WindowBase>> OpenWindowReturnWin(std::string winName, bool closeTop = false,
                                                                 bool hideTop = true);
    engine::Task<void> OpenWindowByStrAndParam(std::string windowName,
                                               std::optional<std::vector<std::string>> list = std::nullopt,
                                               bool closeOld = false, bool HideOld = true);

    template <class T>
    T* FindWindow() const;
    WindowBase* FindWindow(const std::string& winName) const;
    template <class T>
    void FinishWindow();
    void FinishAllWindow();
    template <class T>
    void BackToWindow(std::function<void(T*)> Action = {});
    WindowBase* ReturnPeekWin();
    void OnBackPressed();

    // Bottom first, for inspection.
    std::vector<WindowBase*> Windows() const;

private:
    template <class T>
    static std::string NameOf() {
        return engine::SimpleTypeName(typeid(T));
    }

    bool CanWindowDestroy(WindowBase* win) const;
    void ClearDestroyedWindow();
    void AddWindow(WindowBase* win);
    void HandleTopWindow(WindowBase* topWindow, bool closeTop, bool hideTop);
    engine::Task<engine::Handle<WindowBase>> LoadWinBase(std::string name);
    void HandleWindowDestroy(WindowBase* win);
    void ResetOrderLayer();
    // Windows whose objects were freed behind the manager's back (a scene
    // change, an engine shut down) leave the list first.
    void DropFreed() const;
    WindowBase* Top() const;
    void PutInFront(WindowBase* win) const;

    mutable std::optional<std::vector<engine::Handle<WindowBase>>> windowList;
    engine::Connection rootCreated;
    engine::Connection windowFinished;
};

template <class T>
void UIManager::OpenWindow(std::function<void(T*)> onWindowAwake, bool closeOld, bool hideOld) {
    auto routine = [](UIManager& self, std::function<void(T*)> callback, bool closeTop,
                      bool hideTop) -> engine::Task<void> {
        engine::Handle<T> win = co_await self.OpenWindowReturnWin<T>(closeTop, hideTop);
        if (!win) co_return;
        self.PutInFront(win.Get());
        if (callback) callback(win.Get());
    };
    if (engine::Engine* engine = engine::Engine::Current())
        engine->StartRoutine(routine(*this, std::move(onWindowAwake), closeOld, hideOld));
}

template <class T>
engine::Task<engine::Handle<T>> UIManager::OpenWindowReturnWin(bool closeTop, bool hideTop) {
    std::string name = NameOf<T>();
    engine::Handle<WindowBase> win = co_await OpenWindowReturnWin(name, closeTop, hideTop);
    if (!win) co_return engine::Handle<T>();
    T* typed = dynamic_cast<T*>(win.Get());
    if (!typed)
        throw std::logic_error("OpenWindowReturnWin: the window template and the window class name do not match: " +
                               name);
    PutInFront(typed);
    co_return engine::Handle<T>(typed);
}

template <class T>
T* UIManager::FindWindow() const {
    return dynamic_cast<T*>(FindWindow(NameOf<T>()));
}

template <class T>
void UIManager::FinishWindow() {
    if (T* win = FindWindow<T>()) win->FinishWindow();
}

template <class T>
void UIManager::BackToWindow(std::function<void(T*)> Action) {
    if (!FindWindow<T>()) {
        engine::Log::Info(engine::DemangleTypeName(typeid(T).name()) + "不存在");
        return;
    }
    // The target itself may have been finished and leave with the ones above
    // it; then stop instead of finishing everything beneath.
    while (FindWindow<T>()) {
        WindowBase* last = Top();
        if (!last) return;
        if (T* typed = dynamic_cast<T*>(last)) {
            if (Action) Action(typed);
            return;
        }
        last->FinishWindow();
        // An override that never reaches the base would loop forever.
        if (Top() == last) {
            HandleWindowDestroy(last);
            windowList->pop_back();
        }
    }
}
