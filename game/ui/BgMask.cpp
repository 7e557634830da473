/*
 * Passes pointer events on the mask to one listener, checking before each call that an engine
 * object among listeners is still alive.
 */
#include "game/ui/BgMask.h"

#include "engine/scene/Object.h"

void BgMask::SetListener(IUIBgMaskListener* listener) {
    Listener = listener;
    auto* object = dynamic_cast<engine::Object*>(listener);
    // A listener that is no engine object has no token and counts as alive, so it must outlast the
    // mask or be cleared with SetListener(nullptr).
    listenerToken = object ? object->Token() : nullptr;
}

IUIBgMaskListener* BgMask::LiveListener() const {
    if (listenerToken && !listenerToken->alive) return nullptr;
    return Listener;
}

void BgMask::OnPointerDown(const engine::PointerEvent&) {
    if (auto* l = LiveListener()) l->OnMaskPress(true);
}

void BgMask::OnPointerUp(const engine::PointerEvent&) {
    if (auto* l = LiveListener()) l->OnMaskPress(false);
}

void BgMask::OnPointerClick(const engine::PointerEvent&) {
    if (auto* l = LiveListener()) l->OnMaskClick();
}
