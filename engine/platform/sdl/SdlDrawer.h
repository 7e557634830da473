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

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace engine {

// Draws a DrawList with an SDL_Renderer; the window and the offscreen
// renderer share it so both show a list the same way. Textures of pictures
// and of laid-out text are kept between frames and dropped once unused.
class SdlDrawer {
public:
    // Empty `fontPath`: DefaultFontPath(). The renderer must outlive the drawer.
    SdlDrawer(SDL_Renderer* renderer, std::string fontPath = {});
    ~SdlDrawer();
    SdlDrawer(const SdlDrawer&) = delete;
    SdlDrawer& operator=(const SdlDrawer&) = delete;

    // Fills the whole target: black bars, the canvas in the list's clear
    // colour, then the items bottom to top.
    void Draw(const DrawList& list, Vec2 outputPixels);
    const CanvasViewport& LastViewport() const { return viewport; }

    std::size_t CachedPictureCount() const { return pictures.size(); }
    std::size_t CachedTextCount() const { return texts.size(); }

private:
    struct PictureEntry {
        std::weak_ptr<const Picture> owner;
        SDL_Texture* texture = nullptr;
    };
    struct TextEntry {
        TextLayout layout;
        std::vector<SDL_Texture*> textures; // one per piece; null for blank ones
        std::vector<Vec2> sizes;
        std::uint64_t lastFrame = 0;
    };

    void DrawQuad(const DrawItem& item);
    void DrawText(const DrawItem& item);
    SDL_Texture* PictureTexture(const std::shared_ptr<const Picture>& picture);
    TextEntry* LaidOutText(const DrawItem& item, int pixelSize, float wrapPixels);
    // Draws `polygon` (local units) as a fan; UVs span `uvRect`, v down from its top.
    void SubmitFan(SDL_Texture* texture, const std::vector<Vec2>& polygon, const Affine2D& transform,
                   const RectArea& uvRect, Color color);
    void DropUnused();

    SDL_Renderer* renderer;
    FontCache fonts;
    CanvasViewport viewport;
    std::unordered_map<const Picture*, PictureEntry> pictures;
    std::unordered_map<std::string, TextEntry> texts;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::string keyScratch;
    std::uint64_t frame = 0;
};

} // namespace engine
