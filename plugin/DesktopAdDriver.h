#pragma once
#include <memory>

#include "engine/scene/Component.h"

namespace zavrel::plugin {

class DesktopAdPlugin;

// Gives the plug-in its frames; removes the plug-in's object once the
// plug-in is no longer registered.
class DesktopAdDriver : public engine::Component {
public:
    explicit DesktopAdDriver(std::weak_ptr<DesktopAdPlugin> adPlugin) : plugin(std::move(adPlugin)) {}
    void Update() override;

private:
    std::weak_ptr<DesktopAdPlugin> plugin;
};

} // namespace zavrel::plugin
