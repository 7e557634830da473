/*
 * Writes the curve's value at the given progress into the alpha of one graphic or of a whole list.
 */
#include "game/common/runtime/UpdateVisualAlpha.h"

#include "engine/assets/FieldBinder.h"

namespace KestinCommon {

namespace {

void SetAlpha(engine::Graphic* graphic, float alpha) {
    // A handle that yields null is skipped, so one missing graphic does not stop the rest of a
    // list.
    if (!graphic) return;
    engine::Color c = graphic->GetColor();
    c.a = alpha;
    graphic->SetColor(c);
}

} // namespace

void UpdateVisualAlpha::Apply(float progress) { SetAlpha(Visuals.Get(), Curve.Evaluate(progress)); }

void UpdateVisualAlpha::Fields(engine::FieldBinder& b) {
    b("Visuals", Visuals);
    b("Curve", Curve);
}

void UpdateVisualListAlpha::Apply(float progress) {
    // Evaluated once, since all the graphics share the same value.
    const float alpha = Curve.Evaluate(progress);
    for (auto& visual : Visuals) SetAlpha(visual.Get(), alpha);
}

void UpdateVisualListAlpha::Fields(engine::FieldBinder& b) {
    b("Visuals", Visuals);
    b("Curve", Curve);
}

} // namespace KestinCommon
