#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasViewport.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/InputRouter.h"

namespace engine {

class Canvas;
class EngineHost;
class Graphic;

// A graphic in drawing order, as drawing and hit-testing both see it.
struct DrawEntry {
    Graphic* graphic = nullptr;
    Affine2D world;        // local to canvas
    bool hittable = false; // its layer carries a hit-tester
    bool clipped = false;
    RectArea clip; // canvas-space box, when clipped
    int sortingOrder = 0;
    int group = 0; // sorting groups in hierarchy order
};

// The UI of one engine: its canvases, the screen size, the input router, the
// layout step and the frame's draw list. Made on first use and kept as long
// as its engine.
//
// Drawing order, the same for hit-testing: sorting groups by sorting order
// (a root canvas and every layer with override sorting start a group; a tie
// goes to the group met first in the hierarchy), inside a group hierarchy
// order (pre-order, siblings in order). Inactive objects and disabled
// graphics are left out.
class UISystem {
public:
    explicit UISystem(EngineHost& engine);
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    static UISystem& Of(EngineHost& engine);
    // Of the current engine; null when there is none.
    static UISystem* Current();

    // The screen the canvas scalers fit: the renderer's output size in pixels.
    void SetScreenSize(Vec2 pixels);
    Vec2 ScreenSize() const { return screenSize; }
    Event<Vec2> screenSizeChanged;

    // Size of the first root canvas as last laid out (the reference size before).
    Vec2 CanvasSize() const { return canvasSize; }
    CanvasViewport Viewport(Vec2 outputPixels) const { return {outputPixels, canvasSize}; }
    Vec2 ScreenToCanvas(Vec2 pixel, Vec2 outputPixels) const { return Viewport(outputPixels).ScreenToCanvas(pixel); }

    InputRouter& Input() { return input; }

    Color clearColor{0, 0, 0, 1};
    const DrawList& LastDrawList() const { return drawList; }
    // Raised at the end of the draw step with the new list.
    Event<const DrawList&> drawListReady;

    // The frame steps; tests may call them directly.
    void RunLayout();
    void BuildDrawList();

    // Live graphics of all root canvases in drawing order.
    std::vector<DrawEntry> CollectDrawOrder() const;
    std::vector<Canvas*> RootCanvases() const;

    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);

private:
    std::vector<Connection> phaseHandlers;
    Vec2 CanvasSizeOf(Canvas* canvas) const;
    Vec2 SizeRootCanvas(Canvas* canvas);

    InputRouter input;
    Vec2 screenSize{720, 1280};
    Vec2 canvasSize{720, 1280};
    std::vector<Handle<Canvas>> canvases;
    DrawList drawList;
};

// The UI of the current engine; throws when there is no engine.
UISystem& Ui();

} // namespace engine
