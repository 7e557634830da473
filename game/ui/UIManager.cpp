/*
 * Runs the window stack: opening loads or reuses a window, appends it to the list, then closes or
 * hides the previous top and renumbers the drawing order. Closing goes the other way: a window
 * marks itself End and raises finished, and the handler connected in Init destroys ended windows
 * from the top and wakes the one beneath. The list holds handles, so entries whose objects were
 * freed elsewhere are dropped before most reads. Init must run before finished windows are cleaned
 * up this way, as it makes that connection.
 */
#include "game/ui/UIManager.h"

#include <algorithm>
#include <memory>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UILayer.h"
#include "game/ui/UILayerRoot.h"

void UIManager::Init() {
    windowList.emplace();
    // Both handles are cleared before Instance is read, so an earlier root is not kept when no
    // root exists yet.
    root = nullptr;
    UILayerRoot = nullptr;
    if (::UILayerRoot* current = ::UILayerRoot::Instance) {
        root = engine::Handle<engine::SceneObject>(current->GetRootObject());
        UILayerRoot = engine::Handle<::UILayerRoot>(current);
    }
    // Init can run more than once; a second connection would run OnBackPressed twice for one
    // finished window.
    if (!windowFinished.Connected())
        windowFinished = WindowBase::finished.Connect([this](WindowBase&) { OnBackPressed(); });
    if (!rootCreated.Connected()) {
        rootCreated = ::UILayerRoot::created.Connect([this](::UILayerRoot& made) {
            root = engine::Handle<engine::SceneObject>(made.GetRootObject());
            UILayerRoot = engine::Handle<::UILayerRoot>(&made);
        });
    }
}

int UIManager::WindowCount() const {
    if (!windowList) return 0;
    DropFreed();
    return static_cast<int>(windowList->size());
}

std::vector<WindowBase*> UIManager::Windows() const {
    std::vector<WindowBase*> out;
    if (!windowList) return out;
    DropFreed();
    for (const auto& win : *windowList) out.push_back(win.Get());
    return out;
}

void UIManager::DropFreed() const {
    if (!windowList) return;
    std::erase_if(*windowList, [](const engine::Handle<WindowBase>& win) { return !win; });
}

WindowBase* UIManager::Top() const {
    if (!windowList) return nullptr;
    DropFreed();
    return windowList->empty() ? nullptr : windowList->back().Get();
}

void UIManager::PutInFront(WindowBase* win) const {
    if (!win || !::UILayerRoot::Instance) return;
    ::UILayerRoot::Instance->PutInFrontUI(win->GetGameObject());
}

engine::Task<engine::Handle<WindowBase>> UIManager::OpenWindowReturnWin(std::string winName, bool closeTop,
                                                                        bool hideTop) {
    if (!windowList) windowList.emplace();
    // A handle, not a pointer, because the old top can be freed while the template loads.
    engine::Handle<WindowBase> top(Top());
    WindowBase* found = FindWindow(winName);
    // A window that is already on top is returned untouched: no status change, no reordering.
    if (top && top.Get() == found) co_return top;

    engine::Handle<WindowBase> win;
    if (found) {
        // Removed here because AddWindow appends it again; otherwise it would be listed twice.
        // With A, B, C open, reopening A gives B, C, A.
        std::erase_if(*windowList, [found](const engine::Handle<WindowBase>& w) { return w.Get() == found; });
        win = engine::Handle<WindowBase>(found);
    } else {
        win = co_await LoadWinBase(winName);
        if (!windowList) windowList.emplace();
    }
    if (!win) {
        // Hiding or closing the old top for nothing would leave an empty
        // screen, so it stays as it was.
        engine::Log::Error("OpenWindowReturnWin: no window was opened for " + winName);
        co_return engine::Handle<WindowBase>();
    }

    // The new window is listed before the old top is closed. Closing raises finished, and
    // OnBackPressed then finds the new window on top instead of bringing back one from beneath.
    AddWindow(win.Get());
    HandleTopWindow(top.Get(), closeTop, hideTop);
    ResetOrderLayer();
    // Checked again because the steps above run window callbacks and finished handlers, which can
    // free the window.
    if (!win) co_return engine::Handle<WindowBase>();
    // Particles take their order from the window's layer, so this has to follow ResetOrderLayer.
    win->SetPsSortLayer();
    PutInFront(win.Get());
    co_return win;
}

engine::Task<void> UIManager::OpenWindowByStrAndParam(std::string windowName,
                                                      std::optional<std::vector<std::string>> list, bool closeOld,
                                                      bool HideOld) {
    engine::Handle<WindowBase> win = co_await OpenWindowReturnWin(windowName, closeOld, HideOld);
    // A missing list reaches the window as an empty one.
    if (win) win->DynamicCall(list.value_or(std::vector<std::string>{}));
}

WindowBase* UIManager::FindWindow(const std::string& winName) const {
    if (!windowList) return nullptr;
    DropFreed();
    for (const auto& win : *windowList) {
        if (win->WinName() == winName) return win.Get();
    }
    return nullptr;
}

void UIManager::FinishAllWindow() {
    if (!windowList) return;
    DropFreed();
    while (!windowList->empty()) {
        // Destroys directly without raising finished, so no window beneath is restored only to be
        // closed in the next pass.
        HandleWindowDestroy(windowList->back().Get());
        windowList->pop_back();
    }
}

// Destroys ended windows from the top down until a live one is found. With A active and B and C
// ended above it, C and B go and A is returned. An ended window below a live one stays until it is
// uncovered or ClearDestroyedWindow runs.
WindowBase* UIManager::ReturnPeekWin() {
    if (!windowList) return nullptr;
    DropFreed();
    while (!windowList->empty()) {
        WindowBase* last = windowList->back().Get();
        if (!CanWindowDestroy(last)) return last;
        HandleWindowDestroy(last);
        windowList->pop_back();
    }
    // Every window was finished: there is nothing left to bring back.
    return nullptr;
}

void UIManager::OnBackPressed() {
    WindowBase* win = ReturnPeekWin();
    if (!win) return;
    // Only a hidden window needs to be shown again; one left visible under the closed window just
    // gets DoReactive.
    if (win->winStatus == WindowStatus::Hide) {
        win->winStatus = WindowStatus::Active;
        win->RestoreWindow();
    }
    win->DoReactive();
}

bool UIManager::CanWindowDestroy(WindowBase* win) const {
    // Null counts as destroyable so that freed handles leave the list too; HandleWindowDestroy
    // ignores them.
    return !win || win->winStatus == WindowStatus::End || win->winStatus == WindowStatus::Destroyed;
}

void UIManager::ClearDestroyedWindow() {
    if (!windowList) return;
    std::vector<engine::Handle<WindowBase>> kept;
    for (const auto& win : *windowList) {
        if (CanWindowDestroy(win.Get())) HandleWindowDestroy(win.Get());
        else kept.push_back(win);
    }
    *windowList = std::move(kept);
}

void UIManager::AddWindow(WindowBase* win) {
    if (!win) return;
    engine::SceneObject* object = win->GetGameObject();
    if (engine::SceneObject* parent = root.Get()) object->SetParent(parent, false);
    engine::Transform& t = object->GetTransform();
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalScale({1, 1, 1});
    object->SetAsLastSibling();
    // A reused window may still be marked Hide or End. Left at End, it would be destroyed by the
    // next cleanup.
    win->winStatus = WindowStatus::Active;
    object->SetActive(true);
    windowList->emplace_back(win);
}

void UIManager::HandleTopWindow(WindowBase* topWindow, bool closeTop, bool hideTop) {
    if (!topWindow || topWindow->winStatus == WindowStatus::Destroyed) return;
    topWindow->DoDisactive();
    if (closeTop) {
        // The base FinishWindow replaces this with End, while an override that skips the base
        // leaves it as Destroyed. CanWindowDestroy accepts both, so the cleanup below removes the
        // window either way. closeTop takes precedence over hideTop.
        topWindow->winStatus = WindowStatus::Destroyed;
        topWindow->FinishWindow();
        ClearDestroyedWindow();
    } else if (hideTop) {
        topWindow->HideWindow();
    }
}

engine::Task<engine::Handle<WindowBase>> UIManager::LoadWinBase(std::string name) {
    engine::Engine* engine = engine::Engine::Current();
    engine::SceneObject* made = nullptr;
    if (engine) {
        auto load = engine->Assets().LoadAddressedAsync<engine::TemplateAsset>(name);
        std::shared_ptr<engine::TemplateAsset> asset = co_await load;
        // The engine may have been replaced while the template was loading.
        engine = engine::Engine::Current();
        if (asset && engine)
            made = engine::TryInstantiate(*asset, engine->GetScene(), nullptr, engine::ComponentRegistry::Global(),
                                          engine->Assets());
    }
    if (!made) {
        engine::Log::Error(name + " 加载失败");
        co_return engine::Handle<WindowBase>();
    }
    WindowBase* win = made->GetComponent<WindowBase>();
    std::string error;
    if (!win) {
        error = name + " 没有在物体上找到 WindowBase";
    } else if (win->WinName() != name) {
        error = "A window template's address must be its window class name: " + name + " 和类名" + win->WinName() +
                " 必须相等";
    }
    if (!error.empty()) {
        engine::Log::Error(error);
        // Nobody would own the object: it would stay on screen for good.
        made->GetScene()->Destroy(made);
        co_return engine::Handle<WindowBase>();
    }
    co_return engine::Handle<WindowBase>(win);
}

void UIManager::HandleWindowDestroy(WindowBase* win) {
    if (!win) return;
    engine::SceneObject* object = win->GetGameObject();
    // The finished handler and ClearDestroyedWindow can both reach the same window, so an object
    // already being destroyed is skipped.
    if (object && object->GetScene() && !object->IsDestroying()) object->GetScene()->Destroy(object);
}

void UIManager::ResetOrderLayer() {
    if (!windowList) return;
    DropFreed();
    int i = 0;
    for (const auto& win : *windowList) {
        if (engine::UILayer* layer = win->drawLayer.Get()) {
            layer->overrideSorting = true;
            // From the bottom up the orders are 10, 20, 30. The gaps leave room for particles that
            // SetPSUISortLayer places relative to their window.
            layer->sortingOrder = 10 + 10 * i;
            // First and second extra texture-coordinate channels.
            layer->additionalShaderChannels = 3;
        }
        // Counts windows without a layer as well, so a window's order follows its place in the
        // list.
        ++i;
    }
}
