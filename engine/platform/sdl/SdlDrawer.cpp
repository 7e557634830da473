#include "engine/platform/sdl/SdlDrawer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/FillGeometry.h"
#include "engine/platform/sdl/PictureLoader.h"
#include "engine/platform/sdl/SoftwareBlit.h"
#include "engine/platform/sdl/TtfTextMeasurer.h"

namespace engine {
namespace {

// Text unused this many frames loses its textures; a screen that comes back
// later lays its text out again. Stretched copies of pictures go the same way.
constexpr std::uint64_t TextKeepFrames = 180;
constexpr std::uint64_t SweepEveryFrames = 60;
// How long the canvas's scale must hold before pictures are decoded anew for it.
constexpr int RasterSettleFrames = 30;
// Stretched copies kept of one picture: the sizes it sits at on screen.
constexpr std::size_t MaxScaledCopies = 2;
// Small copies are kept at more sizes: particles sharing a picture come in
// a handful of sizes, and their copies cost next to nothing.
constexpr std::size_t SmallCopyBytes = 16 * 1024;
constexpr std::size_t MaxSmallCopies = 16;
// A picture stretched to a new size again within this many frames is
// changing size: stretched into the scratch pixels, not kept.
constexpr std::uint64_t RestretchFrames = 2;
// Own-size pixels of a picture drawn only stretched for this long are let go.
constexpr std::uint64_t BaseKeepFrames = 120;

std::uint8_t Channel(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The canvas's area in whole pixels; the rest are bars.
SDL_Rect CanvasPixels(const CanvasViewport& viewport) {
    Vec2 topLeft = viewport.CanvasToScreen({-viewport.canvasSize.x * 0.5f, viewport.canvasSize.y * 0.5f});
    Vec2 bottomRight = viewport.CanvasToScreen({viewport.canvasSize.x * 0.5f, -viewport.canvasSize.y * 0.5f});
    int x = static_cast<int>(std::lround(topLeft.x)), y = static_cast<int>(std::lround(topLeft.y));
    return {x, y, static_cast<int>(std::lround(bottomRight.x)) - x, static_cast<int>(std::lround(bottomRight.y)) - y};
}

// The pixels of an upright canvas box, rounded as the canvas's own edges are.
SDL_Rect BoxPixels(const CanvasViewport& viewport, const RectArea& box) {
    Vec2 topLeft = viewport.CanvasToScreen({box.min.x, box.Max().y});
    Vec2 bottomRight = viewport.CanvasToScreen({box.Max().x, box.min.y});
    int x = static_cast<int>(std::lround(topLeft.x)), y = static_cast<int>(std::lround(topLeft.y));
    return {x, y, static_cast<int>(std::lround(bottomRight.x)) - x, static_cast<int>(std::lround(bottomRight.y)) - y};
}

SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

float PixelsPerUnit(const Affine2D& t, float canvasScale) {
    return canvasScale * std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
}

// Whether `polygon` is the rectangle's four corners in FillPolygon's order.
bool IsRectangle(const std::vector<Vec2>& polygon) {
    return polygon.size() == 4 && polygon[0].y == polygon[1].y && polygon[1].x == polygon[2].x &&
           polygon[2].y == polygon[3].y && polygon[3].x == polygon[0].x && polygon[0].x < polygon[1].x &&
           polygon[0].y < polygon[3].y;
}

// Turned by something other than a quarter: no side stays level.
bool Turned(const Affine2D& t) { return t.a != 0 && t.b != 0 && t.c != 0 && t.d != 0; }

// As SDL_RenderCopyF decides whether a rectangle shows at all.
bool Overlaps(const SDL_FRect& a, float width, float height) {
    if (!(a.w > 0 && a.h > 0)) return false;
    float x0 = std::max(a.x, 0.0f), x1 = std::min(a.x + a.w, width);
    float y0 = std::max(a.y, 0.0f), y1 = std::min(a.y + a.h, height);
    return x1 > x0 && y1 > y0;
}

// Whether the software renderer takes a rectangle's two triangles, (0, 1, 2)
// and (0, 2, 3), for a level rectangle and copies it instead: its corners
// then line up exactly (a quarter turn, say), and the copy is what shows.
bool TakenForLevelRectangle(const Vec2 (&p)[4]) {
    const int now[3] = {0, 2, 3}, before[3] = {0, 1, 2};
    auto topLeft = [&](int a, int b, int c) {
        if (p[a].x <= p[b].x && p[a].y <= p[b].y) return p[a].x <= p[c].x && p[a].y <= p[c].y ? a : c;
        return p[b].x <= p[c].x && p[b].y <= p[c].y ? b : c;
    };
    auto bottomRight = [&](int a, int b, int c) {
        if (p[a].x >= p[b].x && p[a].y >= p[b].y) return p[a].x >= p[c].x && p[a].y >= p[c].y ? a : c;
        return p[b].x >= p[c].x && p[b].y >= p[c].y ? b : c;
    };
    const int a = topLeft(now[0], now[1], now[2]), b = bottomRight(now[0], now[1], now[2]);
    auto other = [&](const int(&k)[3]) {
        for (int i : k) {
            if (i != a && i != b) return i;
        }
        return k[2];
    };
    auto square = [&](int c) {
        return (p[a].x == p[c].x && p[b].y == p[c].y) || (p[a].y == p[c].y && p[b].x == p[c].x);
    };
    return square(other(now)) && square(other(before));
}

bool AllOpaque(const SDL_Surface& rgba) {
    for (int y = 0; y < rgba.h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba.pixels) + static_cast<std::ptrdiff_t>(y) * rgba.pitch;
        for (int x = 0; x < rgba.w; ++x) {
            if (row[x * 4 + 3] != 255) return false;
        }
    }
    return true;
}

std::size_t BytesOf(const SDL_Surface* s) { return s ? static_cast<std::size_t>(s->pitch) * s->h : 0; }

} // namespace

SdlDrawer::SdlDrawer(SDL_Renderer* drawingTo, std::string fontPath, SDL_Surface* surface)
    : renderer(drawingTo),
      target(surface && surface->format->format == SDL_PIXELFORMAT_ARGB8888 ? surface : nullptr),
      fonts(std::move(fontPath)) {}

SdlDrawer::~SdlDrawer() {
    FreeScratch();
    for (auto& [key, entry] : pictures) FreeImage(entry.image);
    for (auto& [key, entry] : texts) {
        for (Image& piece : entry.pieces) FreeImage(piece);
    }
}

void SdlDrawer::Draw(const DrawList& list, Vec2 outputPixels) {
    ++frame;
    viewport = {outputPixels, list.canvasSize};

    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    const bool drawable = list.canvasSize.x > 0 && list.canvasSize.y > 0 && viewport.Scale() > 0;
    SDL_Rect clip = drawable ? CanvasPixels(viewport) : SDL_Rect{};
    // The black of the bars; in memory, where the canvas fills the whole
    // surface its clear colour below covers every pixel anyway.
    const bool noBars = clip.x <= 0 && clip.y <= 0 && clip.x + clip.w >= static_cast<int>(outputPixels.x) &&
                        clip.y + clip.h >= static_cast<int>(outputPixels.y);
    if (!(target && drawable && noBars)) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    rendererQueued = true;
    if (!drawable) return;
    UpdateRasterScale();

    clipX = clip.x, clipY = clip.y, clipW = clip.w, clipH = clip.h;
    SDL_Color clear = ToSdl(list.clearColor);
    SDL_SetRenderDrawColor(renderer, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderFillRect(renderer, &clip);
    // Nothing spills onto the bars.
    SDL_RenderSetClipRect(renderer, &clip);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    if (target) SDL_SetClipRect(target, &clip);

    SDL_Rect current = clip;
    for (const DrawItem& item : list.items) {
        if (!(item.color.a > 0) && item.kind == DrawItem::Kind::Quad) continue;
        // A mask cuts what crosses its edge.
        SDL_Rect wanted = clip;
        if (item.clipped) {
            SDL_Rect box = BoxPixels(viewport, item.clip);
            if (!SDL_IntersectRect(&clip, &box, &wanted)) continue;
        }
        if (!SDL_RectEquals(&wanted, &current)) {
            SetClip(wanted);
            current = wanted;
        }
        if (item.kind == DrawItem::Kind::Quad) DrawQuad(item);
        else DrawText(item);
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    if (target) {
        FlushRenderer();
        SDL_SetClipRect(target, nullptr);
    }
    if (frame % SweepEveryFrames == 0) DropUnused();
}

void SdlDrawer::UpdateRasterScale() {
    const float scale = viewport.Scale();
    if (rasterScale <= 0) {
        rasterScale = scale;
    } else if (std::fabs(scale - rasterScale) > 1e-4f * rasterScale) {
        if (++scaleUnsettledFrames >= RasterSettleFrames) {
            rasterScale = scale;
            scaleUnsettledFrames = 0;
        }
    } else {
        scaleUnsettledFrames = 0;
    }
}

void SdlDrawer::SetClip(const SDL_Rect& clip) {
    // What the renderer has queued was meant for the old clip.
    FlushRenderer();
    SDL_RenderSetClipRect(renderer, &clip);
    if (target) SDL_SetClipRect(target, &clip);
    clipX = clip.x, clipY = clip.y, clipW = clip.w, clipH = clip.h;
}

void SdlDrawer::FlushRenderer() {
    if (target && rendererQueued) SDL_RenderFlush(renderer);
    rendererQueued = false;
}

void SdlDrawer::DrawQuad(const DrawItem& item) {
    Image* image = item.picture ? PictureImage(item.picture) : nullptr;
    if (item.picture && !image) return;
    std::vector<Vec2> polygon = FillPolygon(item.rect, item.fill);
    if (polygon.size() < 3) return;
    SubmitFan(image, polygon, item.transform, item.rect, item.color);
}

void SdlDrawer::SubmitFan(Image* image, const std::vector<Vec2>& polygon, const Affine2D& transform,
                          const RectArea& uvRect, Color color) {
    SDL_Color c = ToSdl(color);
    if (c.a == 0) return;
    const bool rectangle = IsRectangle(polygon);
    // Unturned rectangles (most of a screen, every line of text) are copies
    // and fills: several times faster in software than triangles.
    if (transform.b == 0 && transform.c == 0 && transform.a > 0 && transform.d > 0 && rectangle) {
        bool wholeTexture = polygon[0] == uvRect.min && polygon[2] == uvRect.Max();
        if (!image || wholeTexture) {
            Vec2 topLeft = viewport.CanvasToScreen(transform.Apply(polygon[3]));
            Vec2 bottomRight = viewport.CanvasToScreen(transform.Apply(polygon[1]));
            SDL_FRect rect{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
            if (!image && target) {
                FillRect(rect, c);
            } else if (!image) {
                SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
                // Opaque needs no blending: a plain fill.
                if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
                SDL_RenderFillRectF(renderer, &rect);
                if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
                rendererQueued = true;
            } else {
                CopyImage(*image, rect, color);
            }
            return;
        }
    }
    if (image && Turned(transform)) {
        if (target) {
            if (rectangle) {
                Vec2 corners[4];
                for (int i = 0; i < 4; ++i) corners[i] = viewport.CanvasToScreen(transform.Apply(polygon[i]));
                if (!TakenForLevelRectangle(corners)) {
                    BlitTurned(*image, polygon, transform, uvRect, color);
                    return;
                }
            }
            Geometry(image, polygon, transform, uvRect, color);
            return;
        }
        // One rotated copy, not a triangle list, where the picture shows whole.
        if (rectangle && polygon[0] == uvRect.min && polygon[2] == uvRect.Max() &&
            CopyTurned(*image, polygon, transform, color))
            return;
    }
    Geometry(image, polygon, transform, uvRect, color);
}

void SdlDrawer::FillRect(const SDL_FRect& rect, SDL_Color c) {
    // The software renderer's own rounding: truncated, never thinner than a pixel.
    SDL_Rect to{static_cast<int>(rect.x), static_cast<int>(rect.y), std::max(static_cast<int>(rect.w), 1),
                std::max(static_cast<int>(rect.h), 1)};
    FlushRenderer();
    if (c.a == 255) SDL_FillRect(target, &to, SDL_MapRGBA(target->format, c.r, c.g, c.b, 255));
    else FillBlended(*target, {to.x, to.y, to.w, to.h}, {clipX, clipY, clipW, clipH}, {c.r, c.g, c.b, c.a});
}

void SdlDrawer::CopyImage(Image& image, const SDL_FRect& rect, Color color) {
    SDL_Color c = ToSdl(color);
    const bool blend = !(image.opaque && c.a == 255);
    if (!target) {
        SDL_Texture* texture = TextureOf(image);
        if (!texture) return;
        SDL_SetTextureBlendMode(texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
        SDL_RenderCopyF(renderer, texture, nullptr, &rect);
        // Geometry takes its colour from the vertices alone.
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        return;
    }
    // Where the software renderer would put it: the same truncation to
    // whole pixels, stretched first when the size differs.
    if (!Overlaps(rect, static_cast<float>(target->w), static_cast<float>(target->h))) return;
    SDL_Rect to{static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.w), static_cast<int>(rect.h)};
    if (to.w <= 0 || to.h <= 0) return;
    SDL_Surface* from = to.w == image.width && to.h == image.height
                            ? Base(image)
                            : const_cast<SDL_Surface*>(ScaledSurface(image, to.w, to.h));
    if (!from) return;
    FlushRenderer();
    Tint tint{c.r, c.g, c.b, c.a};
    const PixelRect clip{clipX, clipY, clipW, clipH};
    if (!tint.IsWhite()) {
        BlitTinted(*from, *target, to.x, to.y, clip, tint, blend);
    } else if (blend && from->format->format == SDL_PIXELFORMAT_RGBA32) {
        BlitBlended(*from, *target, to.x, to.y, clip);
    } else {
        SDL_SetSurfaceBlendMode(from, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_BlitSurface(from, nullptr, target, &to);
    }
}

void SdlDrawer::BlitTurned(Image& image, const std::vector<Vec2>& polygon, const Affine2D& transform,
                           const RectArea& uvRect, Color color) {
    SDL_Surface* pixels = Base(image);
    if (!pixels) return;
    FlushRenderer();
    SDL_Color c = ToSdl(color);
    const float invW = uvRect.size.x != 0 ? 1.0f / uvRect.size.x : 0;
    const float invH = uvRect.size.y != 0 ? 1.0f / uvRect.size.y : 0;
    // Corners as the software renderer takes a triangle's: truncated to whole pixels and texels.
    auto corner = [&](Vec2 p, PixelPoint& to, PixelPoint& from) {
        Vec2 pixel = viewport.CanvasToScreen(transform.Apply(p));
        to = {static_cast<int>(pixel.x), static_cast<int>(pixel.y)};
        float u = (p.x - uvRect.min.x) * invW;
        float v = 1.0f - (p.y - uvRect.min.y) * invH;
        from = {static_cast<int>(u * static_cast<float>(image.width)),
                static_cast<int>(v * static_cast<float>(image.height))};
    };
    PixelPoint firstTo, firstFrom, prevTo, prevFrom;
    corner(polygon[0], firstTo, firstFrom);
    corner(polygon[1], prevTo, prevFrom);
    const PixelRect clip{clipX, clipY, clipW, clipH};
    const Tint tint{c.r, c.g, c.b, c.a};
    for (std::size_t i = 2; i < polygon.size(); ++i) {
        PixelPoint to, from;
        corner(polygon[i], to, from);
        const PixelPoint dst[3] = {firstTo, prevTo, to};
        const PixelPoint src[3] = {firstFrom, prevFrom, from};
        BlitTriangle(*pixels, src, *target, dst, clip, tint);
        prevTo = to;
        prevFrom = from;
    }
}

bool SdlDrawer::CopyTurned(Image& image, const std::vector<Vec2>& polygon, const Affine2D& transform, Color color) {
    SDL_Texture* texture = TextureOf(image);
    if (!texture) return false;
    // Local y runs up: corner 3 is the picture's top left, 1 its bottom right.
    Vec2 p0 = viewport.CanvasToScreen(transform.Apply(polygon[0]));
    Vec2 p1 = viewport.CanvasToScreen(transform.Apply(polygon[1]));
    Vec2 p3 = viewport.CanvasToScreen(transform.Apply(polygon[3]));
    Vec2 across = p1 - p0, down = p0 - p3;
    float w = std::sqrt(across.x * across.x + across.y * across.y);
    float h = std::sqrt(down.x * down.x + down.y * down.y);
    if (!(w > 0 && h > 0)) return true;
    // A skewed picture is no rotated rectangle.
    if (std::fabs(across.x * down.x + across.y * down.y) > 1e-3f * w * h) return false;
    const bool mirrored = across.x * down.y - across.y * down.x < 0;
    if (mirrored) across = across * -1.0f;
    double angle = std::atan2(across.y, across.x) * 180.0 / 3.14159265358979323846;
    Vec2 centre = (p1 + p3) * 0.5f;
    SDL_FRect rect{centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
    SDL_Color c = ToSdl(color);
    SDL_SetTextureBlendMode(texture, image.opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    SDL_RenderCopyExF(renderer, texture, nullptr, &rect, angle, nullptr,
                      mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return true;
}

void SdlDrawer::Geometry(Image* image, const std::vector<Vec2>& polygon, const Affine2D& transform,
                         const RectArea& uvRect, Color color) {
    SDL_Texture* texture = image ? TextureOf(*image) : nullptr;
    if (image && !texture) return;
    SDL_Color c = ToSdl(color);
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
    rendererQueued = true;
}

SdlDrawer::Image* SdlDrawer::PictureImage(const std::shared_ptr<const Picture>& picture) {
    auto it = pictures.find(picture.get());
    // A live owner means the very same picture; an expired one means a new
    // picture at a reused address.
    if (it != pictures.end() && it->second.owner.expired()) {
        FreeImage(it->second.image);
        pictures.erase(it);
        it = pictures.end();
    }
    // A file is decoded at the size it is shown at; pixels in memory are what they are.
    int width = picture->width, height = picture->height;
    if (picture->source) {
        const float scale = std::min({rasterScale > 0 ? rasterScale : 1.0f,
                                      static_cast<float>(MaxPictureSide) / std::max(1, picture->width),
                                      static_cast<float>(MaxPictureSide) / std::max(1, picture->height)});
        width = std::max(1, static_cast<int>(std::lround(picture->width * scale)));
        height = std::max(1, static_cast<int>(std::lround(picture->height * scale)));
    }
    if (picture->width <= 0 || picture->height <= 0) return nullptr;
    if (it != pictures.end()) {
        PictureEntry& entry = it->second;
        if (entry.failed) return nullptr;
        if (entry.wantedWidth == width && entry.wantedHeight == height) return &entry.image;
        // The screen's scale moved on: decoded again for it below.
        FreeImage(entry.image);
    }
    SDL_Surface* rgba = nullptr;
    std::string failure;
    try {
        rgba = DecodeSurface(*picture, width, height);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!rgba && failure.empty() && !picture->source) return nullptr; // too few pixels in memory: nothing to show
    PictureEntry& entry = pictures[picture.get()];
    entry.owner = picture;
    entry.wantedWidth = width;
    entry.wantedHeight = height;
    if (!rgba || !MakeImage(entry.image, rgba, true)) {
        if (failure.empty()) failure = SDL_GetError();
        Log::Warning("Cannot draw the picture '" + picture->path + "': " + failure);
        entry.failed = true;
        return nullptr;
    }
    entry.failed = false;
    if (picture->source && target) entry.image.source = picture;
    return &entry.image;
}

bool SdlDrawer::MakeImage(Image& image, SDL_Surface* pixels, bool mayBeOpaque) {
    image.width = pixels->w;
    image.height = pixels->h;
    image.opaque = mayBeOpaque && pixels->format->format == SDL_PIXELFORMAT_RGBA32 && AllOpaque(*pixels);
    if (target) {
        image.surface = ForTarget(pixels, image.opaque);
        image.lastBaseUse = frame;
        return true;
    }
    image.texture = SDL_CreateTextureFromSurface(renderer, pixels);
    SDL_FreeSurface(pixels);
    if (!image.texture) return false;
    SDL_SetTextureBlendMode(image.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(image.texture, SDL_ScaleModeLinear);
    return true;
}

SDL_Surface* SdlDrawer::ForTarget(SDL_Surface* pixels, bool opaque) {
    // Opaque pictures copy straight across in the target's own format.
    if (opaque) {
        SDL_Surface* same = SDL_ConvertSurfaceFormat(pixels, SDL_PIXELFORMAT_ARGB8888, 0);
        if (same) {
            SDL_FreeSurface(pixels);
            pixels = same;
        }
    }
    SDL_SetSurfaceBlendMode(pixels, SDL_BLENDMODE_BLEND);
    return pixels;
}

SDL_Surface* SdlDrawer::Base(Image& image) {
    image.lastBaseUse = frame;
    if (image.surface) return image.surface;
    auto picture = image.source.lock();
    if (!picture) return nullptr;
    SDL_Surface* rgba = nullptr;
    try {
        rgba = DecodeSurface(*picture, image.width, image.height);
    } catch (const std::exception& e) {
        Log::Warning("Cannot draw the picture '" + picture->path + "' again: " + e.what());
    }
    // The same file at the same size: the same pixels as before.
    if (rgba) image.surface = ForTarget(rgba, image.opaque);
    else image.source.reset();
    return image.surface;
}

void SdlDrawer::FreeImage(Image& image) {
    if (image.texture) SDL_DestroyTexture(image.texture);
    if (image.surface) SDL_FreeSurface(image.surface);
    for (Image::Scaled& s : image.scaled) SDL_FreeSurface(s.surface);
    image = Image{};
}

SDL_Texture* SdlDrawer::TextureOf(Image& image) {
    if (!image.texture && (image.surface || !image.source.expired())) {
        SDL_Surface* pixels = Base(image);
        if (!pixels) return nullptr;
        image.texture = SDL_CreateTextureFromSurface(renderer, pixels);
        if (!image.texture) return nullptr;
        SDL_SetTextureBlendMode(image.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(image.texture, SDL_ScaleModeLinear);
    }
    return image.texture;
}

const SDL_Surface* SdlDrawer::ScaledSurface(Image& image, int width, int height) {
    for (Image::Scaled& s : image.scaled) {
        if (s.width == width && s.height == height) {
            s.lastFrame = frame;
            return s.surface;
        }
    }
    // The renderer's own linear stretch, made once and kept while it is
    // drawn. A picture growing or shrinking in a tween takes a new size every
    // frame: it costs a stretch a frame (as the renderer itself would) into
    // the shared scratch pixels, and no copy of its own.
    SDL_Surface* base = Base(image);
    if (!base) return nullptr;
    // Changing size: stretched to another size in one of the last frames
    // (several sizes in one frame are several objects sharing the picture).
    const bool changingSize =
        image.scratchFrame == frame ||
        (image.lastStretch != 0 && image.lastStretch != frame && frame - image.lastStretch <= RestretchFrames &&
         (width != image.lastStretchWidth || height != image.lastStretchHeight));
    image.lastStretch = frame;
    image.lastStretchWidth = width;
    image.lastStretchHeight = height;
    const bool small = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 <= SmallCopyBytes;
    if (changingSize && !small) {
        for (Image::Scaled& s : image.scaled) SDL_FreeSurface(s.surface);
        image.scaled.clear();
        image.scratchFrame = frame;
        return StretchIntoScratch(base, width, height);
    }
    if (image.scaled.size() >= (small ? MaxSmallCopies : MaxScaledCopies)) {
        auto oldest =
            std::min_element(image.scaled.begin(), image.scaled.end(),
                             [](const Image::Scaled& a, const Image::Scaled& b) { return a.lastFrame < b.lastFrame; });
        SDL_FreeSurface(oldest->surface);
        image.scaled.erase(oldest);
    }
    SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, base->format->format);
    if (!scaled) return nullptr;
    if (SDL_SoftStretchLinear(base, nullptr, scaled, nullptr) != 0) {
        SDL_FreeSurface(scaled);
        return nullptr;
    }
    image.scaled.push_back({width, height, scaled, frame});
    return scaled;
}

SDL_Surface* SdlDrawer::StretchIntoScratch(SDL_Surface* from, int width, int height) {
    scratchLastUse = frame;
    const Uint32 format = from->format->format;
    if (!scratch || scratch->w != width || scratch->h != height || scratch->format->format != format) {
        FreeScratch();
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (scratchPixels.size() < count) {
            // Exactly as large as needed: grown in place, a vector would double.
            scratchPixels = {};
            scratchPixels.resize(count);
        }
        scratch = SDL_CreateRGBSurfaceWithFormatFrom(scratchPixels.data(), width, height, 32, width * 4, format);
        if (!scratch) return nullptr;
        SDL_SetSurfaceBlendMode(scratch, SDL_BLENDMODE_BLEND);
    }
    if (SDL_SoftStretchLinear(from, nullptr, scratch, nullptr) != 0) return nullptr;
    return scratch;
}

void SdlDrawer::FreeScratch() {
    if (scratch) SDL_FreeSurface(scratch);
    scratch = nullptr;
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
    case TextAlign::UpperLeft:
        column = 0;
        row = 0;
        break;
    case TextAlign::UpperCenter:
        column = 1;
        row = 0;
        break;
    case TextAlign::UpperRight:
        column = 2;
        row = 0;
        break;
    case TextAlign::MiddleLeft:
        column = 0;
        row = 1;
        break;
    case TextAlign::MiddleCenter:
        column = 1;
        row = 1;
        break;
    case TextAlign::MiddleRight:
        column = 2;
        row = 1;
        break;
    case TextAlign::LowerLeft:
        column = 0;
        row = 2;
        break;
    case TextAlign::LowerCenter:
        column = 1;
        row = 2;
        break;
    case TextAlign::LowerRight:
        column = 2;
        row = 2;
        break;
    }
    const RectArea& r = item.rect;
    float blockHeight = layout.height / k;
    float top = row == 0 ? r.Max().y : row == 1 ? r.Center().y + blockHeight * 0.5f : r.min.y + blockHeight;

    std::vector<Vec2> quad(4);
    for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
        Image& piece = entry->pieces[i];
        if (!piece.surface && !piece.texture) continue;
        const TextLayout::Piece& laid = layout.pieces[i];
        float lineWidth = layout.lineWidths[laid.line] / k;
        float left = column == 0 ? r.min.x : column == 1 ? r.Center().x - lineWidth * 0.5f : r.Max().x - lineWidth;
        float x0 = left + laid.x / k;
        float y1 = top - laid.line * layout.lineSkip / k;
        Vec2 size = entry->sizes[i] * (1.0f / k);
        RectArea area{{x0, y1 - size.y}, size};
        quad[0] = area.min;
        quad[1] = {area.Max().x, area.min.y};
        quad[2] = area.Max();
        quad[3] = {area.min.x, area.Max().y};
        SubmitFan(&piece, quad, item.transform, area, item.runs[static_cast<std::size_t>(laid.run)].color);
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
    entry.pieces.resize(entry.layout.pieces.size());
    entry.sizes.resize(entry.layout.pieces.size());
    for (std::size_t i = 0; i < entry.layout.pieces.size(); ++i) {
        const TextLayout::Piece& piece = entry.layout.pieces[i];
        if (piece.text.find_first_not_of(" \t") == std::string::npos) continue;
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, piece.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!surface) continue;
        entry.sizes[i] = {static_cast<float>(surface->w), static_cast<float>(surface->h)};
        if (!MakeImage(entry.pieces[i], surface, false)) entry.pieces[i] = Image{};
    }
    return &texts.emplace(key, std::move(entry)).first->second;
}

void SdlDrawer::DropUnused() {
    auto sweepScaled = [this](Image& image) {
        std::erase_if(image.scaled, [this](const Image::Scaled& s) {
            if (frame - s.lastFrame <= TextKeepFrames) return false;
            SDL_FreeSurface(s.surface);
            return true;
        });
    };
    for (auto it = pictures.begin(); it != pictures.end();) {
        if (it->second.owner.expired()) {
            FreeImage(it->second.image);
            it = pictures.erase(it);
        } else {
            Image& image = it->second.image;
            sweepScaled(image);
            // Drawn only from stretched copies for a while: the own-size
            // pixels can be decoded again if they are ever wanted.
            if (image.surface && !image.scaled.empty() && !image.source.expired() &&
                frame - image.lastBaseUse > BaseKeepFrames) {
                SDL_FreeSurface(image.surface);
                image.surface = nullptr;
            }
            ++it;
        }
    }
    if (frame - scratchLastUse > TextKeepFrames) {
        FreeScratch();
        scratchPixels = {};
    }
    for (auto it = texts.begin(); it != texts.end();) {
        if (frame - it->second.lastFrame > TextKeepFrames) {
            for (Image& piece : it->second.pieces) FreeImage(piece);
            it = texts.erase(it);
        } else {
            for (Image& piece : it->second.pieces) sweepScaled(piece);
            ++it;
        }
    }
}

std::size_t SdlDrawer::CachedPixelBytes() const {
    auto bytes = [](const Image& image) {
        std::size_t total = BytesOf(image.surface);
        if (image.texture) {
            int w = 0, h = 0;
            SDL_QueryTexture(image.texture, nullptr, nullptr, &w, &h);
            total += static_cast<std::size_t>(w) * h * 4;
        }
        for (const Image::Scaled& s : image.scaled) total += BytesOf(s.surface);
        return total;
    };
    std::size_t total = scratchPixels.capacity() * sizeof(std::uint32_t);
    for (const auto& [key, entry] : pictures) total += bytes(entry.image);
    for (const auto& [key, entry] : texts) {
        for (const Image& piece : entry.pieces) total += bytes(piece);
    }
    return total;
}

} // namespace engine
