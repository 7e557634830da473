/*
 * Ties a component to its scene through its owner and keeps a small table of handlers callable by
 * name. SetEnabled hands flag changes to the scene, which runs the lifecycle steps and keeps the
 * per-frame lists.
 */
#include "engine/scene/Component.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {

Component::~Component() = default;

Transform& Component::GetTransform() const { return owner->GetTransform(); }

Scene* Component::GetScene() const { return owner ? owner->GetScene() : nullptr; }

// Outside a scene only the flag changes; Scene::Activate reads it later.
void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    if (Scene* scene = GetScene()) scene->ComponentEnabledChanged(this);
}

void Component::RegisterMessage(std::string method, MessageHandler handler) {
    if (!messages) messages = std::make_unique<std::vector<std::pair<std::string, MessageHandler>>>();
    // Names stay unique: registering one again replaces its handler.
    for (auto& entry : *messages) {
        if (entry.first == method) {
            entry.second = std::move(handler);
            return;
        }
    }
    messages->emplace_back(std::move(method), std::move(handler));
}

bool Component::HasMessageHandler(const std::string& method) const {
    if (!messages) return false;
    for (const auto& entry : *messages) {
        if (entry.first == method) return true;
    }
    return false;
}

bool Component::ReceiveMessage(const std::string& method, const std::string& argument) {
    // destroyDone stops delivery to a component whose teardown has begun but whose memory is still
    // there.
    if (!messages || destroyDone) return false;
    for (const auto& entry : *messages) {
        if (entry.first == method) {
            // Copy: the handler may re-register messages and reallocate.
            MessageHandler handler = entry.second;
            handler(argument);
            return true;
        }
    }
    return false;
}

} // namespace engine
