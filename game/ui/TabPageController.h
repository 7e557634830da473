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

// Tabbed panel: one page shown at a time, the selected title stacked on top
// and its neighbours falling behind it step by step.
class TabPageController : public engine::Component {
public:
    // Called by name, with the title object's name, on the page switched to.
    static inline const std::string SwitchTitleMessage = "OnSwitchTitle";

    int TopDepth = 0;
    // In order; collected from the titles below when empty at creation.
    std::vector<ITabTitle*> Titles;
    ITabTitle* SelectedTitle = nullptr;
    engine::Handle<engine::SceneObject> DefaultPage;

    void Init();
    void ShowDefaultPage();
    void SelectTitle(ITabTitle* title, bool sendMessage);

    void Awake() override;
    void Fields(engine::FieldBinder& b) override;

private:
    void UpdateTabTitles(ITabTitle* selectedTitle);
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
