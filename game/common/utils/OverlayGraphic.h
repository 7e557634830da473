#pragma once
#include <vector>

#include "engine/scene/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace KestinCommon {

class DebugOverlay;

// Puts what the overlay's last pass drew into the UI's draw list, in canvas
// space whatever its object's placement, and hands the clicks and wheel
// turns over the overlay's buttons and views back to it.
class OverlayGraphic : public engine::Graphic, public engine::IPointerClickHandler, public engine::IScrollHandler {
public:
    engine::Handle<DebugOverlay> overlay;

    void AddDrawItems(const engine::Affine2D& world, std::vector<engine::DrawItem>& out) const override;
    bool HitTest(engine::Vec2 canvasPoint, const engine::Affine2D& world) const override;
    void OnPointerClick(const engine::PointerEvent& e) override;
    void OnScroll(const engine::PointerEvent& e) override;

    // Screen pixels and canvas units of the running UI.
    static engine::Vec2 ToPixels(engine::Vec2 canvasPoint);
};

} // namespace KestinCommon
