#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/DrawList.h"
#include "game/common/utils/DebugOverlay.h"

namespace KestinCommon {

// Drawing aids for the debug overlay. The drawing operations belong in its
// drawing pass (a drawer added with DebugOverlay::AddDrawer) and throw
// std::logic_error elsewhere; the rectangle helpers work anywhere.
// Textures are pictures made at run time, which the renderer shows like
// any other.
class OverlayHelper {
public:
    // Opaque black, the screen's size when first asked for, then reused.
    static std::shared_ptr<const engine::Picture> FullScreenBlackTex();
    // Every pixel `col`. Throws std::invalid_argument for a size that is
    // not above 0.
    static std::shared_ptr<engine::Picture> MakeTex(int width, int height, engine::Color col);

    // Black 1.5 pixels right and down, then white over it, in a copy of the
    // label style at `fontSize`.
    static void PrintShadowedText(const std::string& text, const OverlayRect& rect, int fontSize = 16);
    // A scroll view of the rectangle's size with the text word-wrapped in a
    // box (middle left, size 23, on the black texture). The scrollbar and
    // its thumb are 5% of the screen wide while it draws; both styles are
    // as before afterwards.
    static void PrintScrollText(const std::string& text, const OverlayRect& rect, engine::Vec2& scrollPosition);

    // Fractions of the screen to pixels.
    static OverlayRect RatioRect(float x, float y, float widget, float heiht);
    // Cell `index` of a grid filled row by row, cells 5 pixels apart.
    static OverlayRect LayoutIndexRect(int index, int countPerRow, float itemRWidget, float itemRHeight, float startRX,
                                       float startRY);
    // A layout button on `color`; the background colour is as before
    // afterwards. Width and height are fixed only where they are not -1.
    static void DrawButton(const std::string& label, const std::function<void()>& onClick, engine::Color color,
                           float width = -1, float height = -1);
};

} // namespace KestinCommon
