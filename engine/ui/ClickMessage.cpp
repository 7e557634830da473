/*
 * Looks up the Button once, in Awake, and turns its clicks into messages sent by name until
 * OnDestroy drops the connection.
 */
#include "engine/ui/ClickMessage.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"

namespace engine {

void ClickMessage::Fields(FieldBinder& b) {
    b("target", target);
    b("method", method);
    b("argument", argument);
    b("upwards", upwards);
}

void ClickMessage::Awake() {
    Button* found = GetGameObject()->GetComponent<Button>();
    if (!found) {
        Log::Error("ClickMessage on \"" + GetGameObject()->Name() + "\": no Button on the object");
        return;
    }
    subscription = found->onClick.Connect([this] { Send(); });
}

// The connected lambda captures a bare this, so the connection must not outlive the component.
void ClickMessage::OnDestroy() { subscription.Disconnect(); }

void ClickMessage::Send() {
    // An empty method makes a click do nothing, without the error logged below.
    if (method.empty()) return;
    SceneObject* receiver = target ? target.Get() : GetGameObject();
    // Without upwards the step yields null, so the loop runs once, for the receiver alone.
    for (SceneObject* at = receiver; at; at = upwards ? at->Parent() : nullptr) {
        if (at->SendMessage(method, argument) > 0) return;
    }
    // A binding nobody answers is a broken template; say which.
    Log::Error("ClickMessage on \"" + GetGameObject()->Name() + "\": nothing on \"" + receiver->Name() +
               "\" handles \"" + method + "\"");
}

} // namespace engine
