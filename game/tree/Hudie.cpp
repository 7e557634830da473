/*
 * Runs one endless routine that hides its own object, waits a random pause, moves it to a random
 * height and shows it for kShownSeconds. The loop relies on the routine going on while its object
 * is inactive.
 */
#include "game/tree/Hudie.h"

#include "engine/assets/FieldBinder.h"
#include "engine/async/Awaiters.h"
#include "engine/async/Task.h"
#include "engine/core/Random.h"
#include "engine/scene/SceneObject.h"

namespace {
constexpr float kShownSeconds = 9;
} // namespace

void Hudie::Fields(engine::FieldBinder& b) {
    b("rangePosY", rangePosY);
    b("rangeTime", rangeTime);
}

void Hudie::Start() { StartRoutine(Fly()); }

engine::Task<void> Hudie::Fly() {
    engine::SceneObject* self = GetGameObject();
    self->SetActive(false);
    for (;;) {
        time = engine::Random::Range(rangeTime.x, rangeTime.y);
        co_await engine::WaitForSeconds(time);
        engine::Transform& transform = self->GetTransform();
        engine::Vec3 local = transform.LocalPosition();
        local.y = engine::Random::Range(rangePosY.x, rangePosY.y);
        // An object laid out by a rect takes its height through the anchored position; x stays as
        // it was in both cases.
        if (transform.HasRect()) {
            transform.SetAnchoredPosition({transform.AnchoredPosition().x, local.y});
        } else {
            transform.SetLocalPosition(local);
        }
        self->SetActive(true);
        co_await engine::WaitForSeconds(kShownSeconds);
        self->SetActive(false);
    }
}
