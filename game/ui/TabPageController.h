#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/ui/ITabTitle.h"

namespace engine {
class ComponentRegistry;
class SceneObject;
} // namespace engine

namespace KestinCommon {

// What a page component implements to hear that its page was switched to,
// and by which title.
class ISwitchTitleHandler {
public:
    virtual ~ISwitchTitleHandler() = default;
    virtual void OnSwitchTitle(ITabTitle* title) = 0;
};

// Tabbed panel: one page shown at a time, the selected title stacked on top
// and its neighbours falling behind it step by step.
class TabPageController : public engine::Component {
public:
    // The operation called, with the title, on every component of the page
    // switched to that has it (ISwitchTitleHandler).
    static inline const std::string SwitchTitleMessage = "OnSwitchTitle";

    int TopDepth = 0;
    // In order; collected from the titles below when empty at creation.
    std::vector<ITabTitle*> Titles;
    ITabTitle* SelectedTitle = nullptr;
    engine::Handle<engine::SceneObject> DefaultPage;

    void Init();
    // Selects, without the message, the first title whose page is
    // DefaultPage; without a match (or a DefaultPage) nothing changes.
    void ShowDefaultPage();
    void SelectTitle(ITabTitle* title, bool sendMessage);

    void Awake() override;
    void Fields(engine::FieldBinder& b) override;

private:
    void UpdateTabTitles(ITabTitle* selectedTitle);
    static void SendSwitchTitle(engine::SceneObject* page, ITabTitle* title);
    // Forgets titles whose component has been destroyed, so nothing here
    // reaches a freed title.
    void DropDestroyedTitles();

    bool _inited = false;
    // One per entry of Titles, taken while the title was alive.
    std::vector<engine::LifeTokenPtr> _titleTokens;
};

} // namespace KestinCommon

// Registers TimeCounter and TabPageController for templates (in TimeCounter.cpp).
void RegisterCountdownAndTabComponents(engine::ComponentRegistry& registry);
