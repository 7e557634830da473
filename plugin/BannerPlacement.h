#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace engine {
class SceneObject;
class Text;
class UISystem;
} // namespace engine

namespace zavrel::plugin {

// What a player presses on screen, in canvas units (origin at the centre, y
// up): each control's rectangle together with everything drawn under it (a
// round button's caption below it), leaving out what is under `skip` (the
// banner's own canvas). Controls of a screen dimmed under a window count
// too: they show, and are pressed again the moment the window closes.
std::vector<engine::RectArea> ControlBoxes(const engine::UISystem& ui, const engine::SceneObject* skip);

struct BannerSpot {
    engine::Vec2 centre; // canvas units
    engine::Vec2 size;
    bool free = false; // false: no room anywhere, so it sits where it was asked to
};

// A banner's place on a canvas of `canvas` size: along the edge asked for,
// covering none of `controls`. At its full size (640 x 100) if there is room
// at that edge, narrower (to 320) and then lower (to 50) if not, as near the
// edge's middle as it fits; further in from the edge only when the edge has
// no room at all.
BannerSpot PlaceBanner(engine::Vec2 canvas, bool top, const std::vector<engine::RectArea>& controls);

// On a banner, a child of its own root canvas: keeps it clear of the
// controls below it, after they have moved each frame, and sizes its words
// to the strip.
class BannerKeeper : public engine::Component {
public:
    bool top = false;
    engine::Handle<engine::Text> label;
    float fontSize = 28; // on a strip of the full height

    void LateUpdate() override { Place(); }
    void Place();
    void Fields(engine::FieldBinder&) override {}
};

} // namespace zavrel::plugin
