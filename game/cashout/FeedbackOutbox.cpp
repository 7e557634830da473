#include "game/cashout/FeedbackOutbox.h"

#include "engine/core/Engine.h"
#include "game/core/GameManager.h"
#include "game/core/GameSettings.h"

void FeedbackOutbox::Send(const std::string& recordJson) {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return;
    engine->StartRoutine(GameManager::Post(GameSettings::Current().feedbackBaseUrl + "/api/feedback", recordJson));
}
