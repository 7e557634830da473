#include "engine/platform/sdl/SdlDrawer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/FillGeometry.h"
#include "engine/platform/sdl/TtfTextMeasurer.h"

namespace engine {
namespace {

// Text unused this many frames loses its textures; a screen that comes back
// later lays its text out again.
constexpr std::uint64_t TextKeepFrames = 180;
constexpr std::uint64_t SweepEveryFrames = 60;

std::uint8_t Channel(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The canvas's area in whole pixels; the rest are bars.
SDL_Rect CanvasPixels(const CanvasViewport& viewport) {
    Vec2 topLeft = viewport.CanvasToScreen({-viewport.canvasSize.x * 0.5f, viewport.canvasSize.y * 0.5f});
    Vec2 bottomRight = viewport.CanvasToScreen({viewport.canvasSize.x * 0.5f, -viewport.canvasSize.y * 0.5f});
    int x = static_cast<int>(std::lround(topLeft.x)), y = static_cast<int>(std::lround(topLeft.y));
    return {x, y, static_cast<int>(std::lround(bottomRight.x)) - x, static_cast<int>(std::lround(bottomRight.y)) - y};
}

SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

float PixelsPerUnit(const Affine2D& t, float canvasScale) {
    return canvasScale * std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
}

} // namespace

SdlDrawer::SdlDrawer(SDL_Renderer* renderer, std::string fontPath) : renderer(renderer), fonts(std::move(fontPath)) {}

SdlDrawer::~SdlDrawer() {
    for (auto& [key, entry] : pictures) SDL_DestroyTexture(entry.texture);
    for (auto& [key, entry] : texts) {
        for (SDL_Texture* t : entry.textures) {
            if (t) SDL_DestroyTexture(t);
        }
    }
}

void SdlDrawer::Draw(const DrawList& list, Vec2 outputPixels) {
    ++frame;
    viewport = {outputPixels, list.canvasSize};

    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (!(list.canvasSize.x > 0 && list.canvasSize.y > 0 && viewport.Scale() > 0)) return;

    SDL_Rect clip = CanvasPixels(viewport);
    SDL_Color clear = ToSdl(list.clearColor);
    SDL_SetRenderDrawColor(renderer, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderFillRect(renderer, &clip);
    // Nothing spills onto the bars.
    SDL_RenderSetClipRect(renderer, &clip);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);

    for (const DrawItem& item : list.items) {
        if (!(item.color.a > 0) && item.kind == DrawItem::Kind::Quad) continue;
        if (item.kind == DrawItem::Kind::Quad) DrawQuad(item);
        else DrawText(item);
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    if (frame % SweepEveryFrames == 0) DropUnused();
}

void SdlDrawer::DrawQuad(const DrawItem& item) {
    SDL_Texture* texture = item.picture ? PictureTexture(item.picture) : nullptr;
    if (item.picture && !texture) return;
    std::vector<Vec2> polygon = FillPolygon(item.rect, item.fill);
    if (polygon.size() < 3) return;
    SubmitFan(texture, polygon, item.transform, item.rect, item.color);
}

// Whether `polygon` is the rectangle's four corners in FillPolygon's order.
static bool IsRectangle(const std::vector<Vec2>& polygon) {
    return polygon.size() == 4 && polygon[0].y == polygon[1].y && polygon[1].x == polygon[2].x &&
           polygon[2].y == polygon[3].y && polygon[3].x == polygon[0].x && polygon[0].x < polygon[1].x &&
           polygon[0].y < polygon[3].y;
}

void SdlDrawer::SubmitFan(SDL_Texture* texture, const std::vector<Vec2>& polygon, const Affine2D& transform,
                          const RectArea& uvRect, Color color) {
    SDL_Color c = ToSdl(color);
    if (c.a == 0) return;
    // Unturned rectangles (most of a screen, every line of text) take the
    // renderer's rectangle paths: several times faster in software.
    if (transform.b == 0 && transform.c == 0 && transform.a > 0 && transform.d > 0 && IsRectangle(polygon)) {
        bool wholeTexture = polygon[0] == uvRect.min && polygon[2] == uvRect.Max();
        if (!texture || wholeTexture) {
            Vec2 topLeft = viewport.CanvasToScreen(transform.Apply(polygon[3]));
            Vec2 bottomRight = viewport.CanvasToScreen(transform.Apply(polygon[1]));
            SDL_FRect target{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
            if (!texture) {
                SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
                // Opaque needs no blending: a plain fill.
                if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
                SDL_RenderFillRectF(renderer, &target);
                if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            } else {
                SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(texture, c.a);
                SDL_RenderCopyF(renderer, texture, nullptr, &target);
                // Geometry takes its colour from the vertices alone.
                SDL_SetTextureColorMod(texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(texture, 255);
            }
            return;
        }
    }
    vertices.clear();
    indices.clear();
    float invW = uvRect.size.x != 0 ? 1.0f / uvRect.size.x : 0;
    float invH = uvRect.size.y != 0 ? 1.0f / uvRect.size.y : 0;
    for (Vec2 p : polygon) {
        Vec2 pixel = viewport.CanvasToScreen(transform.Apply(p));
        SDL_Vertex v;
        v.position = {pixel.x, pixel.y};
        v.color = c;
        // Pictures run top row first; local y runs up.
        v.tex_coord = {(p.x - uvRect.min.x) * invW, 1.0f - (p.y - uvRect.min.y) * invH};
        vertices.push_back(v);
    }
    for (int i = 1; i + 1 < static_cast<int>(polygon.size()); ++i) {
        indices.push_back(0);
        indices.push_back(i);
        indices.push_back(i + 1);
    }
    SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

SDL_Texture* SdlDrawer::PictureTexture(const std::shared_ptr<const Picture>& picture) {
    auto it = pictures.find(picture.get());
    if (it != pictures.end()) {
        // A live owner means the very same picture; an expired one means a
        // new picture at a reused address.
        if (!it->second.owner.expired()) return it->second.texture;
        SDL_DestroyTexture(it->second.texture);
        pictures.erase(it);
    }
    if (picture->width <= 0 || picture->height <= 0 ||
        picture->pixels.size() < static_cast<std::size_t>(picture->width) * picture->height * 4)
        return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture->pixels.data()),
                                                              picture->width, picture->height, 32,
                                                              picture->width * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Texture* texture = surface ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
    if (surface) SDL_FreeSurface(surface);
    if (!texture) {
        Log::Warning("Cannot make a texture of '" + picture->path + "': " + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    pictures[picture.get()] = {picture, texture};
    return texture;
}

void SdlDrawer::DrawText(const DrawItem& item) {
    if (item.runs.empty() || !(item.fontSize > 0)) return;
    float pixelsPerUnit = PixelsPerUnit(item.transform, viewport.Scale());
    int pixelSize = FontPixelSize(item.fontSize, pixelsPerUnit);
    if (pixelSize <= 0) return;
    // Laid out in pixels of the size drawn, so glyphs land 1:1 on the target.
    float k = static_cast<float>(pixelSize) / item.fontSize;
    float wrapPixels = item.wrap && item.rect.size.x > 0 ? item.rect.size.x * k : 0;
    TextEntry* entry = LaidOutText(item, pixelSize, wrapPixels);
    if (!entry) return;
    const TextLayout& layout = entry->layout;

    int column = 0, row = 0;
    switch (item.align) {
    case TextAlign::UpperLeft: column = 0; row = 0; break;
    case TextAlign::UpperCenter: column = 1; row = 0; break;
    case TextAlign::UpperRight: column = 2; row = 0; break;
    case TextAlign::MiddleLeft: column = 0; row = 1; break;
    case TextAlign::MiddleCenter: column = 1; row = 1; break;
    case TextAlign::MiddleRight: column = 2; row = 1; break;
    case TextAlign::LowerLeft: column = 0; row = 2; break;
    case TextAlign::LowerCenter: column = 1; row = 2; break;
    case TextAlign::LowerRight: column = 2; row = 2; break;
    }
    const RectArea& r = item.rect;
    float blockHeight = layout.height / k;
    float top = row == 0 ? r.Max().y : row == 1 ? r.Center().y + blockHeight * 0.5f : r.min.y + blockHeight;

    std::vector<Vec2> quad(4);
    for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
        SDL_Texture* texture = entry->textures[i];
        if (!texture) continue;
        const TextLayout::Piece& piece = layout.pieces[i];
        float lineWidth = layout.lineWidths[piece.line] / k;
        float left = column == 0 ? r.min.x : column == 1 ? r.Center().x - lineWidth * 0.5f : r.Max().x - lineWidth;
        float x0 = left + piece.x / k;
        float y1 = top - piece.line * layout.lineSkip / k;
        Vec2 size = entry->sizes[i] * (1.0f / k);
        RectArea area{{x0, y1 - size.y}, size};
        quad[0] = area.min;
        quad[1] = {area.Max().x, area.min.y};
        quad[2] = area.Max();
        quad[3] = {area.min.x, area.Max().y};
        SubmitFan(texture, quad, item.transform, area, item.runs[static_cast<std::size_t>(piece.run)].color);
    }
}

SdlDrawer::TextEntry* SdlDrawer::LaidOutText(const DrawItem& item, int pixelSize, float wrapPixels) {
    std::string& key = keyScratch;
    key.clear();
    int wrapKey = wrapPixels > 0 ? static_cast<int>(std::lround(wrapPixels * 4)) : -1;
    key.append(reinterpret_cast<const char*>(&pixelSize), sizeof pixelSize);
    key.append(reinterpret_cast<const char*>(&wrapKey), sizeof wrapKey);
    for (const TextRun& run : item.runs) {
        std::uint32_t length = static_cast<std::uint32_t>(run.text.size());
        key.append(reinterpret_cast<const char*>(&length), sizeof length);
        key += run.text;
    }
    if (auto it = texts.find(key); it != texts.end()) {
        it->second.lastFrame = frame;
        return &it->second;
    }

    TTF_Font* font = fonts.Get(pixelSize);
    if (!font) return nullptr;
    std::vector<std::string_view> runs;
    runs.reserve(item.runs.size());
    for (const TextRun& run : item.runs) runs.emplace_back(run.text);

    TextEntry entry;
    entry.layout = TextLayout::Build(font, runs, wrapPixels);
    entry.lastFrame = frame;
    // White glyphs; each run's colour is applied when drawing, so a colour
    // tween does not lay the text out again.
    for (const TextLayout::Piece& piece : entry.layout.pieces) {
        SDL_Texture* texture = nullptr;
        Vec2 size;
        bool blank = piece.text.find_first_not_of(" \t") == std::string::npos;
        if (!blank) {
            SDL_Surface* surface = TTF_RenderUTF8_Blended(font, piece.text.c_str(), SDL_Color{255, 255, 255, 255});
            if (surface) {
                texture = SDL_CreateTextureFromSurface(renderer, surface);
                size = {static_cast<float>(surface->w), static_cast<float>(surface->h)};
                SDL_FreeSurface(surface);
            }
            if (texture) {
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
            }
        }
        entry.textures.push_back(texture);
        entry.sizes.push_back(size);
    }
    return &texts.emplace(key, std::move(entry)).first->second;
}

void SdlDrawer::DropUnused() {
    for (auto it = pictures.begin(); it != pictures.end();) {
        if (it->second.owner.expired()) {
            SDL_DestroyTexture(it->second.texture);
            it = pictures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = texts.begin(); it != texts.end();) {
        if (frame - it->second.lastFrame > TextKeepFrames) {
            for (SDL_Texture* t : it->second.textures) {
                if (t) SDL_DestroyTexture(t);
            }
            it = texts.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace engine
