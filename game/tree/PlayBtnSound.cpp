/*
 * Starts a routine on a button click that plays the "btn" sound and logs a failure as a warning.
 */
#include "game/tree/PlayBtnSound.h"

#include <exception>
#include <string>

#include "engine/async/Task.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "game/common/runtime/AudioManager.h"

namespace {

engine::Task<void> PlayClickSound() {
    try {
        // Awaited inside the try, so an exception that arises after the routine has been suspended
        // is caught too.
        co_await KestinCommon::AudioManager::PlaySound("btn", false);
    } catch (const std::exception& e) {
        // A missing click sound never stops a button.
        engine::Log::Warning(std::string("PlayBtnSound: ") + e.what());
    }
}

} // namespace

void PlayBtnSound::Awake() {
    button = engine::Handle<engine::Button>(GetComponent<engine::Button>());
    if (!button) return;
    Listen(button->onClick, [this] { StartRoutine(PlayClickSound()); });
}
