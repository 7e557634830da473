/*
 * Prepares a draw list once, at construction, so that drawing only replays finished copies and
 * fills. Each item is measured through the canvas viewport, decoded or laid out at its pixel size,
 * and kept with its target rectangle and colour; items without size, alpha or pixels are dropped.
 * Textures belong to the renderer that made them, so everything shares one lifetime. Ok() must be
 * true before Draw().
 */
#pragma once
// The floor of a drawn frame: the same pictures, copied by SDL itself with
// its software renderer onto a surface of the same size, unrotated, each
// already at the size it is drawn at (decoded or laid out at that size
// beforehand), with the same colour and alpha. Solid quads are the same
// fills. What a frame costs beyond this is the frame's own work: stepping
// the game, building the list, turning, cutting and placing pictures.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/sdl/FontCache.h"
#include "engine/platform/sdl/PictureLoader.h"
#include "engine/platform/sdl/TtfTextMeasurer.h"
#include "engine/ui/CanvasViewport.h"
#include "engine/ui/DrawList.h"

namespace benchgame {

class BareCopies {
public:
    BareCopies(const engine::DrawList& list, int width, int height) : fonts(engine::DefaultFontPath()) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (!renderer) return;
        engine::CanvasViewport viewport{{static_cast<float>(width), static_cast<float>(height)}, list.canvasSize};
        for (const engine::DrawItem& item : list.items) Add(item, viewport);
    }
    // Textures go first, since destroying the renderer frees those it still holds and would leave
    // these pointers dangling. The surface goes last because the renderer draws into it.
    ~BareCopies() {
        for (Copy& c : copies) {
            if (c.texture) SDL_DestroyTexture(c.texture);
        }
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    BareCopies(const BareCopies&) = delete;
    BareCopies& operator=(const BareCopies&) = delete;

    bool Ok() const { return renderer != nullptr; }
    // Copies kept, which can be fewer than the list's items.
    std::size_t Count() const { return copies.size(); }

    void Draw() {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Copy& c : copies) {
            if (c.texture) {
                SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(c.texture, c.color.a);
                SDL_RenderCopy(renderer, c.texture, nullptr, &c.to);
            } else {
                // A texture carries its own blend mode, but fills use the renderer's, so it is set
                // again for each fill.
                SDL_SetRenderDrawBlendMode(renderer, c.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
                SDL_RenderFillRect(renderer, &c.to);
            }
        }
        // SDL may queue render commands; flushing makes the work happen inside this call, where a
        // caller's clock sees it.
        SDL_RenderFlush(renderer);
    }

private:
    struct Copy {
        SDL_Texture* texture = nullptr; // null: a fill
        SDL_Rect to{};
        SDL_Color color{};
    };

    // Expects four bytes a pixel with alpha in the fourth. Rows are stepped by pitch, which may be
    // more than w * 4.
    static bool Opaque(const SDL_Surface& rgba) {
        for (int y = 0; y < rgba.h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(rgba.pixels) + y * rgba.pitch;
            for (int x = 0; x < rgba.w; ++x) {
                if (row[x * 4 + 3] != 255) return false;
            }
        }
        return true;
    }

    static std::uint8_t Channel(float v) {
        // Clamping comes first so an out-of-range value cannot wrap in the narrowing: 1.2 gives
        // 255, and 0.5 gives 127.5, rounded to 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    }

    void Add(const engine::DrawItem& item, const engine::CanvasViewport& viewport) {
        // Each scale is the length of a transformed axis, which a turn leaves alone: a = 0, b = 2
        // at a viewport scale of 0.5 gives sx = 1.
        const engine::Affine2D& t = item.transform;
        // Drawn size, without the turn.
        const float sx = std::sqrt(t.a * t.a + t.b * t.b) * viewport.Scale();
        const float sy = std::sqrt(t.c * t.c + t.d * t.d) * viewport.Scale();
        const engine::Vec2 centre = viewport.CanvasToScreen(t.Apply(item.rect.Center()));
        const int w = static_cast<int>(std::lround(item.rect.size.x * sx));
        const int h = static_cast<int>(std::lround(item.rect.size.y * sy));
        const SDL_Color color{Channel(item.color.r), Channel(item.color.g), Channel(item.color.b),
                              Channel(item.color.a)};
        if (w <= 0 || h <= 0 || color.a == 0) return;
        if (item.kind == engine::DrawItem::Kind::Text) {
            AddText(item, centre, sy);
            return;
        }
        Copy copy;
        copy.color = color;
        // Placed around the centre, the one point a turn about it does not move. A centre of 100
        // with w = 51 gives 74.5, rounded to 75.
        copy.to = {static_cast<int>(std::lround(centre.x - w * 0.5f)),
                   static_cast<int>(std::lround(centre.y - h * 0.5f)), w, h};
        if (item.picture) {
            SDL_Surface* pixels = nullptr;
            try {
                // A picture that fails to decode is left out, and the benchmark goes on without
                // it.
                pixels = engine::DecodeSurface(*item.picture, w, h);
            } catch (const std::exception&) {}
            if (!pixels) return;
            // Must be read before the surface is freed below.
            const bool opaque = Opaque(*pixels);
            copy.texture = SDL_CreateTextureFromSurface(renderer, pixels);
            SDL_FreeSurface(pixels);
            if (!copy.texture) return;
            // An opaque picture at full alpha needs no blending, here as in the game.
            SDL_SetTextureBlendMode(copy.texture, opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        }
        copies.push_back(copy);
    }

    void AddText(const engine::DrawItem& item, engine::Vec2 centre, float scale) {
        std::string text;
        for (const engine::TextRun& run : item.runs) text += run.text;
        TTF_Font* font = fonts.Get(engine::FontPixelSize(item.fontSize, scale));
        // Also covers an item with no runs, so runs.front() below is valid.
        if (text.empty() || !font) return;
        // Rendered in white, so the colour modulation in Draw() yields exactly the first run's
        // colour for the whole text.
        SDL_Surface* words = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!words) return;
        Copy copy;
        const engine::Color c = item.runs.front().color;
        copy.color = {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
        // Uses the laid-out size, not the item's rectangle, so the words are copied without
        // scaling.
        copy.to = {static_cast<int>(std::lround(centre.x - words->w * 0.5f)),
                   static_cast<int>(std::lround(centre.y - words->h * 0.5f)), words->w, words->h};
        copy.texture = SDL_CreateTextureFromSurface(renderer, words);
        SDL_FreeSurface(words);
        if (!copy.texture) return;
        SDL_SetTextureBlendMode(copy.texture, SDL_BLENDMODE_BLEND);
        copies.push_back(copy);
    }

    engine::FontCache fonts;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    // In list order, so later entries paint over earlier ones. Copy frees nothing itself; the
    // destructor above releases the textures.
    std::vector<Copy> copies;
};

} // namespace benchgame
