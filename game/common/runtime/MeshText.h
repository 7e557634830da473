#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/DrawList.h"
#include "engine/ui/Graphic.h"

namespace KestinCommon {

// A text placed in the scene rather than laid out in a UI rectangle: drawn
// at its object's world position, turned and scaled with it, by the same
// text drawing as the UI's Text. `anchor` says which point of the text sits
// on the position. It catches no pointer unless told to.
class MeshText : public engine::Graphic {
public:
    MeshText() { raycastTarget = false; }

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }
    float FontSize() const { return fontSize; }
    void SetFontSize(float value) { fontSize = value; }
    engine::TextAlign Anchor() const { return anchor; }
    void SetAnchor(engine::TextAlign value) { anchor = value; }

    // The text's box in the object's own space, placed by the anchor.
    engine::RectArea TextBox() const;

    // No UI rectangle: the object keeps its plain position.
    void Awake() override {}
    void AddDrawItems(const engine::Affine2D& world, std::vector<engine::DrawItem>& out) const override;
    bool HitTest(engine::Vec2 canvasPoint, const engine::Affine2D& world) const override;
    void Fields(engine::FieldBinder& b) override;

private:
    std::string text;
    float fontSize = 24;
    engine::TextAlign anchor = engine::TextAlign::MiddleCenter;
};

} // namespace KestinCommon
