#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL_rect.h>

#include "engine/platform/sdl/FontCache.h"
#include "engine/platform/sdl/SoftwareBlit.h"
#include "engine/platform/sdl/TextLayout.h"
#include "engine/ui/CanvasViewport.h"
#include "engine/ui/DrawList.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_FRect;
struct SDL_Color;

namespace engine {

// Draws a DrawList with an SDL_Renderer; the window and the offscreen
// renderer share it so both show a list the same way. Pictures are decoded
// when first drawn, at the size the screen shows them, and kept (one copy
// per picture, however many images show it) until the picture is dropped;
// laid-out text is kept until unused for a while.
//
// Given the surface a software renderer draws into, pictures and text go
// straight onto it with the same pixels SDL's software paths would give,
// at a fraction of their cost; otherwise everything goes through the
// renderer, rotated pictures as one rotated copy each. Drawing into memory,
// a frame redraws only where its list differs from the last one's (the
// pixels elsewhere are already those), and starts each redrawn area at the
// last opaque picture or fill that covers it.
class SdlDrawer {
public:
    // Empty `fontPath`: DefaultFontPath(). The renderer (and `target`) must
    // outlive the drawer.
    SdlDrawer(SDL_Renderer* renderer, std::string fontPath = {}, SDL_Surface* target = nullptr);
    ~SdlDrawer();
    SdlDrawer(const SdlDrawer&) = delete;
    SdlDrawer& operator=(const SdlDrawer&) = delete;

    // Fills the whole target: black bars, the canvas in the list's clear
    // colour, then the items bottom to top.
    void Draw(const DrawList& list, Vec2 outputPixels);
    const CanvasViewport& LastViewport() const { return viewport; }
    // The next frame draws every pixel, not only what changed (the target
    // was written to by someone else).
    void ForgetLastFrame() { shownValid = false; }

    std::size_t CachedPictureCount() const { return pictures.size(); }
    std::size_t CachedTextCount() const { return texts.size(); }
    // Pixels held for pictures and text, all copies counted.
    std::size_t CachedPixelBytes() const;

private:
    // What one picture or piece of text is drawn from: a surface when
    // drawing straight onto the target, else a texture (made from the
    // surface on demand for the renderer's own paths).
    struct Image {
        struct Scaled {
            int width = 0, height = 0;
            SDL_Surface* surface = nullptr;
            std::uint64_t lastFrame = 0;
            bool coreKnown = false; // as the picture's own, below
            int coreX = 0, coreY = 0, coreW = 0, coreH = 0;
        };
        SDL_Surface* surface = nullptr;
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        bool opaque = false;
        std::vector<Scaled> scaled; // stretched copies at the sizes drawn
        // A picture decoded from a file lets its own-size pixels go while it
        // is only drawn from stretched copies, and decodes them again when
        // they are wanted.
        std::weak_ptr<const Picture> source;
        std::uint64_t lastBaseUse = 0; // frame the own-size pixels were last read
        std::uint64_t lastStretch = 0; // frame a stretch was last made, and its size
        int lastStretchWidth = 0, lastStretchHeight = 0;
        std::uint64_t scratchFrame = 0; // frame it was last stretched into the scratch pixels
        // The largest opaque rectangle around its middle column, in its
        // own-size pixels: drawn there at full alpha, it hides what is under.
        bool coreKnown = false;
        int coreX = 0, coreY = 0, coreW = 0, coreH = 0;
        // Where its own-size rows are not clear, for turning it.
        bool spansKnown = false;
        RowSpans spans;
    };
    struct PictureEntry {
        std::weak_ptr<const Picture> owner;
        Image image;
        int wantedWidth = 0, wantedHeight = 0; // what it was decoded for
        bool failed = false;
    };
    struct TextEntry {
        TextLayout layout;
        std::vector<Image> pieces;   // one per piece; without pixels for blank ones
        std::vector<Image> outlines; // the pieces' rings, when outlined
        int pad = 0;                 // how far a ring reaches past its piece, in pixels
        std::vector<Vec2> sizes;
        std::uint64_t lastFrame = 0;
    };

    void DrawQuad(const DrawItem& item);
    void DrawText(const DrawItem& item);
    Image* PictureImage(const std::shared_ptr<const Picture>& picture);
    // The size a picture is decoded at for the canvas's scale.
    void WantedSize(const Picture& picture, int& width, int& height) const;
    // The list's pictures that are not decoded yet at their size, decoded
    // side by side before drawing: a screen that opens shows several new
    // ones at once, and a first frame all of its own.
    void Prefetch(const DrawList& list);
    void FreePrefetched();
    // The target's way: where the list differs from the last, redrawn from
    // what covers each such area; `bars`: the canvas leaves black bars.
    void DrawInMemory(const DrawList& list, const SDL_Rect& canvas, bool bars);
    // The pixels drawing `item` can touch, inside its clip; nothing is drawn.
    SDL_Rect Measure(const DrawItem& item, const SDL_Rect& canvas);
    // Whether `item` overwrites every pixel of `area` without reading it.
    bool Covers(const DrawItem& item, const SDL_Rect& canvas, const SDL_Rect& area);
    // While measuring: the pixels [x0, x1) x [y0, y1) are touched.
    void Touch(int x0, int y0, int x1, int y1);
    bool MakeImage(Image& image, SDL_Surface* rgba, bool mayBeOpaque);
    void FreeImage(Image& image);
    SDL_Texture* TextureOf(Image& image);
    const SDL_Surface* ScaledSurface(Image& image, int width, int height);
    // The own-size pixels, decoded again if they were let go; null if they cannot be.
    SDL_Surface* Base(Image& image);
    // Decoded pixels in the form they are drawn from; takes `rgba`.
    SDL_Surface* ForTarget(SDL_Surface* rgba, bool opaque);
    // `from` stretched into the shared scratch pixels, valid until the next call.
    SDL_Surface* StretchIntoScratch(SDL_Surface* from, int width, int height, const RowSpans* spans);
    // Where the rows of `base`, the image's own-size pixels, are not clear.
    const RowSpans& SpansOf(Image& image, const SDL_Surface& base);
    void FreeScratch();
    // `ring`: the outline's width in pixels, 0 for none.
    TextEntry* LaidOutText(const DrawItem& item, float pixelSize, float wrapPixels, float ring);
    // `runs` in `font` on the lines the UI measured them on, when wrapping.
    TextLayout BreakAsMeasured(const DrawItem& item, TTF_Font* font, const std::vector<std::string_view>& runs,
                               float wrapPixels);
    // Draws `polygon` (local units) as a fan; UVs span `uvRect`, v down from its top.
    void SubmitFan(Image* image, const std::vector<Vec2>& polygon, const Affine2D& transform, const RectArea& uvRect,
                   Color color);
    void CopyImage(Image& image, const SDL_FRect& target, Color color);
    void FillRect(const SDL_FRect& rect, SDL_Color color);
    void BlitTurned(Image& image, const std::vector<Vec2>& polygon, const Affine2D& transform, const RectArea& uvRect,
                    Color color);
    bool CopyTurned(Image& image, const std::vector<Vec2>& polygon, const Affine2D& transform, Color color);
    void Geometry(Image* image, const std::vector<Vec2>& polygon, const Affine2D& transform, const RectArea& uvRect,
                  Color color);
    // Before writing to the target directly: what the renderer has queued lands first.
    void FlushRenderer();
    // Drawing from now on stays inside `clip` (pixels).
    void SetClip(const SDL_Rect& clip);
    void UpdateRasterScale();
    void DropUnused();

    SDL_Renderer* renderer;
    SDL_Surface* target;
    FontCache fonts;
    CanvasViewport viewport;
    std::unordered_map<const Picture*, PictureEntry> pictures;
    std::unordered_map<std::string, TextEntry> texts;
    // A picture stretched anew every frame (a tree swaying, a drop growing)
    // is stretched here and drawn at once, so no copy of it piles up.
    std::vector<std::uint32_t> scratchPixels;
    SDL_Surface* scratch = nullptr;
    std::uint64_t scratchLastUse = 0;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::string keyScratch;
    std::uint64_t frame = 0;
    bool rendererQueued = false;
    int clipX = 0, clipY = 0, clipW = 0, clipH = 0;
    // Canvas pixels per unit the pictures are decoded for; follows the
    // viewport once it has stayed put a moment (a window being resized).
    float rasterScale = 0;
    int scaleUnsettledFrames = 0;
    // What Prefetch decoded for this frame, taken as PictureImage asks; null
    // with the reason when a picture did not decode.
    struct Prefetched {
        SDL_Surface* surface = nullptr;
        std::string failure;
    };
    std::unordered_map<const Picture*, Prefetched> prefetched;
    // What the target holds: the last frame's items, each with the pixels it
    // can touch (empty if none), and what the whole frame was drawn for.
    struct Shown {
        DrawItem item;
        SDL_Rect box{};
    };
    std::vector<Shown> shown, shownNext;
    bool shownValid = false;
    Vec2 shownOutput, shownCanvas;
    Color shownClear;
    float shownScale = 0;
    // Each item of the list matched, in order, with the one of the last
    // frame it equals (`oldOf`, NoMatch for none): the rest changed, and so
    // did the last frame's items no item matched (`oldMatched` 0).
    static constexpr std::size_t NoMatch = static_cast<std::size_t>(-1);
    std::vector<std::size_t> oldOf;
    std::vector<char> oldMatched;
    std::vector<SDL_Rect> boxes, damage;
    // The item each changed box is of, and whether of the last frame's list.
    struct Owner {
        std::size_t item;
        bool old;
    };
    std::vector<Owner> damageOwner;
    void MatchShown(const DrawList& list);
    // Measuring instead of drawing: what the item touches, inside its clip.
    bool measuring = false;
    SDL_Rect touched{}, itemClip{};
};

} // namespace engine
