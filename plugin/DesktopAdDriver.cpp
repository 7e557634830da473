/*
 * Locks a weak pointer each frame, so the driver never keeps the plug-in alive; a dead or
 * unregistered plug-in ends the object.
 */
#include "plugin/DesktopAdDriver.h"

#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "plugin/DesktopAdPlugin.h"

namespace zavrel::plugin {

void DesktopAdDriver::Update() {
    auto live = plugin.lock();
    if (!live || !live->IsRegistered()) {
        GetScene()->Destroy(GetGameObject());
        return;
    }
    live->Tick(engine::Time::DeltaTime());
}

} // namespace zavrel::plugin
