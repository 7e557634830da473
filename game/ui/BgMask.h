#pragma once
#include "engine/core/LifeToken.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

class IUIBgMaskListener {
public:
    virtual ~IUIBgMaskListener() = default;
    virtual void OnMaskPress(bool isPress) = 0;
    virtual void OnMaskClick() = 0;
};

// A background mask that tells one listener when it is pressed (down true,
// up false) and clicked. It needs a raycast-target graphic on its object to
// be hit at all.
class BgMask : public engine::Component, public engine::IPointerPressHandler, public engine::IPointerClickHandler {
public:
    void SetListener(IUIBgMaskListener* listener);

    void OnPointerDown(const engine::PointerEvent& e) override;
    void OnPointerUp(const engine::PointerEvent& e) override;
    void OnPointerClick(const engine::PointerEvent& e) override;
    void Fields(engine::FieldBinder&) override {}

protected:
    IUIBgMaskListener* Listener = nullptr;

private:
    // The listener if it still exists: one that is a scene component may be
    // destroyed before the mask.
    IUIBgMaskListener* LiveListener() const;

    engine::LifeTokenPtr listenerToken;
};
