#pragma once
#include <memory>

#include "app/ScriptHooks.h"

namespace engine {
class Engine;
}
namespace zavrel::plugin {
class DesktopAdPlugin;
}

namespace zavrel {

// The game's side of automation scripts: the desktop plug-in's fill and
// receiver, the player record, the window manager's list and the in-place
// panels of the UI root.
class GameScriptHooks : public ScriptHooks {
public:
    GameScriptHooks(engine::Engine& engine, std::shared_ptr<plugin::DesktopAdPlugin> ads);

    std::string PluginReceiver() const override;
    void SetAdFill(bool ready) override;
    // Exactly what the game saves, read back as an object.
    nlohmann::ordered_json PlayerRecord() override;
    // Bottom first: [{"name", "status", "active"}].
    nlohmann::ordered_json OpenWindows() override;
    // Every child of the UI root's StaticUI: {"name": active in hierarchy};
    // empty before there is a UI root.
    nlohmann::ordered_json Panels() override;

private:
    engine::Engine& engine;
    std::shared_ptr<plugin::DesktopAdPlugin> ads;
};

} // namespace zavrel
