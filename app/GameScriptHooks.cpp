/*
 * Answers the script runner's questions about the running game by reading the game's own
 * singletons, the scene and the advertising plug-in. It keeps no state besides the engine and the
 * plug-in pointer, so each call reports the game as it stands at that moment.
 */
#include "app/GameScriptHooks.h"

#include <stdexcept>

#include "engine/json/EnumNames.h"
#include "engine/json/RecordJson.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/ScenePath.h"
#include "game/core/PlayerMananger.h"
#include "game/ui/UILayerRoot.h"
#include "game/ui/UIManager.h"
#include "game/ui/WindowStatus.h"
#include "plugin/DesktopAdPlugin.h"

namespace zavrel {

GameScriptHooks::GameScriptHooks(engine::Engine& gameEngine, std::shared_ptr<plugin::DesktopAdPlugin> adPlugin)
    : engine(gameEngine),
      ads(std::move(adPlugin)) {}

std::string GameScriptHooks::PluginReceiver() const { return plugin::DesktopAdPlugin::ReceiverName; }

void GameScriptHooks::SetAdFill(bool ready) {
    // ads may be null, and the throw makes this an ordinary failed script line.
    if (!ads) throw std::runtime_error("no advertising plug-in in this run");
    ads->SetFill(ready);
}

nlohmann::ordered_json GameScriptHooks::PlayerRecord() {
    // A logic_error from the lookup is turned into the runtime_error that ScriptHooks promises.
    PlayerData* data = nullptr;
    try {
        data = &PlayerMananger::Instance().playerData();
    } catch (const std::logic_error&) {
        throw std::runtime_error("the player record is not loaded yet");
    }
    return nlohmann::ordered_json::parse(engine::ToJson(*data, /*pretty*/ true));
}

nlohmann::ordered_json GameScriptHooks::OpenWindows() {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (WindowBase* win : UIManager::Instance().Windows()) {
        if (!win) continue;
        list.push_back({{"name", win->WinName()},
                        {"status", std::string(engine::EnumToName(win->winStatus))},
                        {"active", win->GetGameObject()->ActiveInHierarchy()}});
    }
    return list;
}

nlohmann::ordered_json GameScriptHooks::Panels() {
    nlohmann::ordered_json panels = nlohmann::ordered_json::object();
    engine::SceneObject* statics = nullptr;
    // The panel root comes from UILayerRoot when that is set up, else from its path in the scene.
    if (UILayerRoot::Instance) statics = UILayerRoot::Instance->StaticUI.Get();
    if (!statics) statics = engine::FindPath(engine.GetScene(), "UIRoot/StaticUI");
    if (!statics) return panels;
    // Names are the keys, so of two children with the same name the later one is reported.
    for (const auto& child : statics->Children()) panels[child->Name()] = child->ActiveInHierarchy();
    return panels;
}

} // namespace zavrel
