#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/platform/sdl/FontCache.h"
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
// renderer, rotated pictures as one rotated copy each.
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
    };
    struct PictureEntry {
        std::weak_ptr<const Picture> owner;
        Image image;
        int wantedWidth = 0, wantedHeight = 0; // what it was decoded for
        bool failed = false;
    };
    struct TextEntry {
        TextLayout layout;
        std::vector<Image> pieces; // one per piece; without pixels for blank ones
        std::vector<Vec2> sizes;
        std::uint64_t lastFrame = 0;
    };

    void DrawQuad(const DrawItem& item);
    void DrawText(const DrawItem& item);
    Image* PictureImage(const std::shared_ptr<const Picture>& picture);
    bool MakeImage(Image& image, SDL_Surface* rgba, bool mayBeOpaque);
    void FreeImage(Image& image);
    SDL_Texture* TextureOf(Image& image);
    const SDL_Surface* ScaledSurface(Image& image, int width, int height);
    // The own-size pixels, decoded again if they were let go; null if they cannot be.
    SDL_Surface* Base(Image& image);
    // Decoded pixels in the form they are drawn from; takes `rgba`.
    SDL_Surface* ForTarget(SDL_Surface* rgba, bool opaque);
    // `from` stretched into the shared scratch pixels, valid until the next call.
    SDL_Surface* StretchIntoScratch(SDL_Surface* from, int width, int height);
    void FreeScratch();
    TextEntry* LaidOutText(const DrawItem& item, int pixelSize, float wrapPixels);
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
};

} // namespace engine
