/*
 * Reads the asset root from the running engine and starts a delayed quit as a routine on it.
 */
#include "game/common/utils/ApplicationUtils.h"

#include "engine/assets/AssetStore.h"
#include "engine/async/Awaiters.h"
#include "engine/runtime/Engine.h"

namespace KestinCommon {
namespace {

engine::Task<void> QuitSoon(engine::Engine& engine) {
    // The engine reference is used again after this wait; the routine is run by that same engine.
    co_await engine::WaitForSeconds(0.5);
    engine.Quit();
}

} // namespace

std::string ApplicationUtils::PackagedDataPath() {
    engine::Engine* engine = engine::Engine::Current();
    return engine ? engine->Assets().Root() : std::string();
}

void ApplicationUtils::Quit() {
    if (engine::Engine* engine = engine::Engine::Current()) engine->StartRoutine(QuitSoon(*engine));
}

} // namespace KestinCommon
