#pragma once
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

namespace engine {

class Button;

// Binds the Button on its object to a handler chosen in a template: each
// click sends `method` with `argument` to the components of `target` (this
// object when unset) that registered that message. With `upwards`, a target
// where nothing answers passes it on to its parents, nearest first: a
// template used inside another reaches the window it sits in.
class ClickMessage : public Component {
public:
    Handle<SceneObject> target;
    std::string method;
    std::string argument;
    bool upwards = false;

    void Awake() override;
    void OnDestroy() override;
    void Fields(FieldBinder& b) override;

    // What a click does, also for code that wants the same call.
    void Send();

private:
    Connection subscription;
};

} // namespace engine
