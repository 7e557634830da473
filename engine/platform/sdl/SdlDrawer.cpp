#include "engine/platform/sdl/SdlDrawer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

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

// A ring never thinner than this around the glyphs, however small the text:
// around small text it is what makes it read.
constexpr float MinOutlinePixels = 2.0f;

// The ring around white glyphs: every pixel within `radius` of ink, soft at
// its outer edge, white, `pad` pixels larger than the glyphs on each side.
// Half-covered edge pixels count as ink, so the ring meets the glyphs
// without a seam of background between them.
SDL_Surface* OutlineOf(SDL_Surface& glyphs, float radius, int pad) {
    SDL_Surface* source = glyphs.format->format == SDL_PIXELFORMAT_ARGB8888
                              ? &glyphs
                              : SDL_ConvertSurfaceFormat(&glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!source) return nullptr;
    const int reach = static_cast<int>(std::ceil(radius + 0.5f));
    const int side = 2 * reach + 1;
    std::vector<float> disc(static_cast<std::size_t>(side) * side);
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            disc[static_cast<std::size_t>(dy + reach) * side + (dx + reach)] =
                std::clamp(radius + 0.5f - std::sqrt(static_cast<float>(dx * dx + dy * dy)), 0.0f, 1.0f);
    const int w = source->w + 2 * pad, h = source->h + 2 * pad;
    std::vector<float> alpha(static_cast<std::size_t>(w) * h, 0.0f);
    for (int y = 0; y < source->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(source->pixels) +
                                                                 static_cast<std::ptrdiff_t>(y) * source->pitch);
        for (int x = 0; x < source->w; ++x) {
            const float ink = std::min(1.0f, static_cast<float>(row[x] >> 24) / 127.5f);
            if (ink <= 0) continue;
            for (int dy = -reach; dy <= reach; ++dy) {
                const int ty = y + pad + dy;
                if (ty < 0 || ty >= h) continue;
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int tx = x + pad + dx;
                    const float weight = disc[static_cast<std::size_t>(dy + reach) * side + (dx + reach)];
                    if (tx < 0 || tx >= w || weight <= 0) continue;
                    float& to = alpha[static_cast<std::size_t>(ty) * w + tx];
                    to = std::max(to, ink * weight);
                }
            }
        }
    }
    if (source != &glyphs) SDL_FreeSurface(source);
    SDL_Surface* ring = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!ring) return nullptr;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(ring->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * ring->pitch);
        for (int x = 0; x < w; ++x)
            row[x] =
                (static_cast<std::uint32_t>(std::lround(alpha[static_cast<std::size_t>(y) * w + x] * 255.0f)) << 24) |
                0x00FFFFFFu;
    }
    SDL_SetSurfaceBlendMode(ring, SDL_BLENDMODE_BLEND);
    return ring;
}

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
        for (Image& ring : entry.outlines) FreeImage(ring);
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
    Prefetch(list);
    if (target) {
        DrawInMemory(list, clip, !noBars);
        FreePrefetched();
        if (frame % SweepEveryFrames == 0) {
            // What stays on screen undrawn keeps what it is drawn from, as
            // if drawn: it is wanted again as soon as something moves over it.
            for (const Shown& s : shown) Measure(s.item, clip);
            DropUnused();
        }
        return;
    }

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
    FreePrefetched();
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
    if (measuring) {
        Touch(to.x, to.y, to.x + to.w, to.y + to.h);
        return;
    }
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
    if (measuring) {
        Touch(to.x, to.y, to.x + to.w, to.y + to.h);
        // On screen, what it is drawn from counts as used.
        if (to.w == image.width && to.h == image.height) image.lastBaseUse = frame;
        for (Image::Scaled& s : image.scaled) {
            if (s.width == to.w && s.height == to.h) s.lastFrame = frame;
        }
        return;
    }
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
    if (measuring) {
        // Pixel centres inside triangles between corners truncated to whole pixels.
        int x0 = std::numeric_limits<int>::max(), y0 = x0, x1 = std::numeric_limits<int>::min(), y1 = x1;
        for (Vec2 p : polygon) {
            Vec2 pixel = viewport.CanvasToScreen(transform.Apply(p));
            const int x = static_cast<int>(pixel.x), y = static_cast<int>(pixel.y);
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
        if (!polygon.empty()) Touch(x0, y0, x1 + 1, y1 + 1);
        image.lastBaseUse = frame;
        return;
    }
    SDL_Surface* pixels = Base(image);
    if (!pixels) return;
    const RowSpans& spans = SpansOf(image, *pixels);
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
        BlitTriangle(*pixels, src, *target, dst, clip, tint, &spans);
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
    if (measuring) {
        float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = std::numeric_limits<float>::lowest(), y1 = x1;
        for (Vec2 p : polygon) {
            Vec2 pixel = viewport.CanvasToScreen(transform.Apply(p));
            x0 = std::min(x0, pixel.x), y0 = std::min(y0, pixel.y), x1 = std::max(x1, pixel.x),
            y1 = std::max(y1, pixel.y);
        }
        // Far outside the target: nothing there to redraw.
        const float far = 1e6f;
        if (!polygon.empty())
            Touch(static_cast<int>(std::floor(std::max(x0, -far))) - 1,
                  static_cast<int>(std::floor(std::max(y0, -far))) - 1,
                  static_cast<int>(std::ceil(std::min(x1, far))) + 1,
                  static_cast<int>(std::ceil(std::min(y1, far))) + 1);
        return;
    }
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
    int width = 0, height = 0;
    WantedSize(*picture, width, height);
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
    if (auto ready = prefetched.find(picture.get()); ready != prefetched.end()) {
        rgba = ready->second.surface;
        failure = std::move(ready->second.failure);
        prefetched.erase(ready);
    } else {
        try {
            rgba = DecodeSurface(*picture, width, height);
        } catch (const std::exception& e) {
            failure = e.what();
        }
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

namespace {

bool Meets(const SDL_Rect& a, const SDL_Rect& b) {
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
           b.y < a.y + a.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

long long Area(const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; }

bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// The largest rectangle of opaque pixels in `s` (RGBA32 or ARGB8888: the
// alpha is the fourth byte either way) made of rows' opaque runs through the
// middle column.
SDL_Rect OpaqueCore(const SDL_Surface& s) {
    const int middle = s.w / 2;
    std::vector<int> left(static_cast<std::size_t>(s.h)), right(static_cast<std::size_t>(s.h));
    for (int y = 0; y < s.h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s.pixels) + static_cast<std::ptrdiff_t>(y) * s.pitch;
        auto opaque = [row](int x) { return row[x * 4 + 3] == 255; };
        int l = middle, r = middle;
        if (s.w > 0 && opaque(middle)) {
            while (l > 0 && opaque(l - 1)) --l;
            while (r < s.w && opaque(r)) ++r;
        }
        left[static_cast<std::size_t>(y)] = l, right[static_cast<std::size_t>(y)] = r;
    }
    SDL_Rect best{};
    for (int top = 0; top < s.h; ++top) {
        int l = left[static_cast<std::size_t>(top)], r = right[static_cast<std::size_t>(top)];
        for (int y = top; y < s.h && r > l; ++y) {
            l = std::max(l, left[static_cast<std::size_t>(y)]), r = std::min(r, right[static_cast<std::size_t>(y)]);
            if (r > l && static_cast<long long>(r - l) * (y - top + 1) > static_cast<long long>(best.w) * best.h)
                best = {l, top, r - l, y - top + 1};
        }
    }
    return best;
}

// Changed places a few apart are redrawn one by one; many, as one.
constexpr std::size_t MaxDamageRects = 32;
// Two areas nearer than this many pixels' worth are redrawn as one.
constexpr long long MergeSlackPixels = 4096;
// Up to this many changed boxes, each is looked at for being hidden.
constexpr std::size_t MaxHiddenChecks = 32;
// Past this share of the canvas a frame is redrawn whole.
constexpr double WholeFrameShare = 0.6;

} // namespace

void SdlDrawer::Touch(int x0, int y0, int x1, int y1) {
    SDL_Rect r{x0, y0, x1 - x0, y1 - y0}, inside{};
    if (!SDL_IntersectRect(&r, &itemClip, &inside)) return;
    touched = touched.w > 0 && touched.h > 0 ? Union(touched, inside) : inside;
}

SDL_Rect SdlDrawer::Measure(const DrawItem& item, const SDL_Rect& canvas) {
    touched = {};
    if (!(item.color.a > 0) && item.kind == DrawItem::Kind::Quad) return touched;
    itemClip = canvas;
    if (item.clipped) {
        SDL_Rect box = BoxPixels(viewport, item.clip);
        if (!SDL_IntersectRect(&canvas, &box, &itemClip)) return touched;
    }
    measuring = true;
    if (item.kind == DrawItem::Kind::Quad) DrawQuad(item);
    else DrawText(item);
    measuring = false;
    return touched;
}

bool SdlDrawer::Covers(const DrawItem& item, const SDL_Rect& canvas, const SDL_Rect& area) {
    if (item.kind != DrawItem::Kind::Quad || item.fill.filled || ToSdl(item.color).a != 255) return false;
    const Affine2D& t = item.transform;
    if (!(t.b == 0 && t.c == 0 && t.a > 0 && t.d > 0)) return false;
    if (item.clipped) {
        SDL_Rect box = BoxPixels(viewport, item.clip), mask{};
        if (!SDL_IntersectRect(&canvas, &box, &mask) || !Inside(area, mask)) return false;
    }
    // Where SubmitFan puts it, rounded as FillRect and CopyImage round.
    const Vec2 topLeft = viewport.CanvasToScreen(t.Apply({item.rect.min.x, item.rect.Max().y}));
    const Vec2 bottomRight = viewport.CanvasToScreen(t.Apply({item.rect.Max().x, item.rect.min.y}));
    const SDL_FRect rect{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
    SDL_Rect to{static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.w), static_cast<int>(rect.h)};
    if (!item.picture) return Inside(area, {to.x, to.y, std::max(to.w, 1), std::max(to.h, 1)});
    // A picture copied at its own size: every opaque pixel of it written as
    // it is, whatever was there (the blend of a texel at full alpha is the
    // texel), all of it when the whole picture is opaque.
    // Stretched, the copy kept at that size is what is drawn (one made anew
    // every frame tells nothing here).
    Image* image = PictureImage(item.picture);
    if (!image || !Overlaps(rect, static_cast<float>(target->w), static_cast<float>(target->h))) return false;
    auto covers = [&](const SDL_Surface* pixels, bool& known, int& x, int& y, int& w, int& h) {
        if (!pixels) return false;
        if (!known) {
            const SDL_Rect core = OpaqueCore(*pixels);
            x = core.x, y = core.y, w = core.w, h = core.h;
            known = true;
        }
        return w > 0 && Inside(area, {to.x + x, to.y + y, w, h});
    };
    if (to.w == image->width && to.h == image->height) {
        if (image->opaque && image->surface) return Inside(area, to);
        return covers(image->surface, image->coreKnown, image->coreX, image->coreY, image->coreW, image->coreH);
    }
    for (Image::Scaled& s : image->scaled) {
        if (s.width == to.w && s.height == to.h)
            return covers(s.surface, s.coreKnown, s.coreX, s.coreY, s.coreW, s.coreH);
    }
    return false;
}

void SdlDrawer::MatchShown(const DrawList& list) {
    const std::size_t count = list.items.size(), before = shown.size();
    oldOf.assign(count, NoMatch);
    oldMatched.assign(before, 0);
    // Items come and go in the middle of a list (a drop falls in, a text
    // floats off): past one that is not in both, the two are brought back
    // in step, so the items after it still match.
    constexpr std::size_t LookAhead = 8;
    std::size_t i = 0, j = 0;
    while (i < before && j < count) {
        if (shown[i].item == list.items[j]) {
            oldOf[j++] = i;
            oldMatched[i++] = 1;
            continue;
        }
        std::size_t skipNew = 0, skipOld = 0;
        for (std::size_t d = 1; d <= LookAhead && !skipNew && !skipOld; ++d) {
            if (j + d < count && shown[i].item == list.items[j + d]) skipNew = d;
            else if (i + d < before && shown[i + d].item == list.items[j]) skipOld = d;
        }
        if (skipNew) j += skipNew;
        else if (skipOld) i += skipOld;
        else ++i, ++j;
    }
}

void SdlDrawer::DrawInMemory(const DrawList& list, const SDL_Rect& canvas, bool bars) {
    const std::size_t count = list.items.size();
    const bool same = shownValid && shownOutput == viewport.screenSize && shownCanvas == list.canvasSize &&
                      shownClear == list.clearColor && shownScale == rasterScale;
    if (!same) shown.clear();
    MatchShown(list);
    boxes.assign(count, SDL_Rect{});
    damage.clear();
    damageOwner.clear();
    for (std::size_t j = 0; j < count; ++j) {
        if (oldOf[j] != NoMatch) {
            boxes[j] = shown[oldOf[j]].box;
            continue;
        }
        boxes[j] = Measure(list.items[j], canvas);
        if (same && boxes[j].w > 0) {
            damage.push_back(boxes[j]);
            damageOwner.push_back({j, false});
        }
    }
    if (same) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (oldMatched[i] || shown[i].box.w <= 0) continue;
            damage.push_back(shown[i].box);
            damageOwner.push_back({i, true});
        }
        // A change under something opaque that stayed as it was, above it in
        // this frame and the last, shows nowhere (a tree swaying behind a
        // window).
        if (damage.size() <= MaxHiddenChecks) {
            std::size_t kept = 0;
            for (std::size_t k = 0; k < damage.size(); ++k) {
                const Owner owner = damageOwner[k];
                bool hidden = false;
                for (std::size_t j = count; j-- > 0 && !hidden;) {
                    if (oldOf[j] == NoMatch) continue;
                    if (owner.old ? oldOf[j] <= owner.item : j <= owner.item) break;
                    hidden = Meets(boxes[j], damage[k]) && Covers(list.items[j], canvas, damage[k]);
                }
                if (!hidden) damage[kept++] = damage[k];
            }
            damage.resize(kept);
        }
        // Neighbours go together, each box into the areas it meets; past a
        // handful of areas, everything goes as one.
        std::size_t areas = 0;
        for (std::size_t i = 0; i < damage.size(); ++i) {
            SDL_Rect box = damage[i];
            for (std::size_t j = 0; j < areas;) {
                const SDL_Rect both = Union(damage[j], box);
                if (Meets(damage[j], box) || Area(both) <= Area(damage[j]) + Area(box) + MergeSlackPixels) {
                    box = both;
                    damage[j] = damage[--areas];
                    j = 0;
                } else {
                    ++j;
                }
            }
            damage[areas++] = box;
            if (areas > MaxDamageRects) {
                for (std::size_t j = 1; j < areas; ++j) damage[0] = Union(damage[0], damage[j]);
                areas = 1;
            }
        }
        damage.resize(areas);
        long long total = 0;
        for (SDL_Rect& r : damage) {
            SDL_Rect inside{};
            r = SDL_IntersectRect(&r, &canvas, &inside) ? inside : SDL_Rect{};
            total += Area(r);
        }
        if (total > WholeFrameShare * static_cast<double>(Area(canvas))) damage.assign(1, canvas);
    } else {
        damage.assign(1, canvas);
        if (bars) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            rendererQueued = true;
        }
    }

    const SDL_Color clear = ToSdl(list.clearColor);
    for (const SDL_Rect& area : damage) {
        if (area.w <= 0 || area.h <= 0) continue;
        // What lies under the last opaque cover of the area cannot show.
        std::size_t start = count;
        for (std::size_t i = count; i-- > 0;) {
            if (Meets(boxes[i], area) && Covers(list.items[i], canvas, area)) {
                start = i;
                break;
            }
        }
        // Nothing changed from the cover up, in this frame or the last: the
        // area shows what it showed.
        if (same && start < count && oldOf[start] != NoMatch) {
            bool moved = false;
            for (std::size_t j = start; j < count && !moved; ++j) moved = oldOf[j] == NoMatch && Meets(boxes[j], area);
            for (std::size_t i = oldOf[start] + 1; i < shown.size() && !moved; ++i)
                moved = !oldMatched[i] && Meets(shown[i].box, area);
            if (!moved) continue;
        }
        SetClip(area);
        if (start == count) {
            start = 0;
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer, clear.r, clear.g, clear.b, clear.a);
            SDL_RenderFillRect(renderer, &area);
            rendererQueued = true;
        }
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_Rect current = area;
        for (std::size_t i = start; i < count; ++i) {
            const DrawItem& item = list.items[i];
            SDL_Rect wanted{};
            if (!Meets(boxes[i], area) || !SDL_IntersectRect(&boxes[i], &area, &wanted)) continue;
            // A mask cuts what crosses its edge.
            wanted = area;
            if (item.clipped) {
                SDL_Rect box = BoxPixels(viewport, item.clip), mask{};
                if (!SDL_IntersectRect(&canvas, &box, &mask) || !SDL_IntersectRect(&mask, &area, &wanted)) continue;
            }
            if (!SDL_RectEquals(&wanted, &current)) {
                SetClip(wanted);
                current = wanted;
            }
            if (item.kind == DrawItem::Kind::Quad) DrawQuad(item);
            else DrawText(item);
        }
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    FlushRenderer();
    SDL_SetClipRect(target, nullptr);

    // What the target holds now: matched items keep their copies.
    shownNext.clear();
    shownNext.reserve(count);
    for (std::size_t j = 0; j < count; ++j) {
        if (oldOf[j] != NoMatch) shownNext.push_back(std::move(shown[oldOf[j]]));
        else shownNext.push_back({list.items[j], boxes[j]});
    }
    shown.swap(shownNext);
    shownValid = true;
    shownOutput = viewport.screenSize;
    shownCanvas = list.canvasSize;
    shownClear = list.clearColor;
    shownScale = rasterScale;
}

void SdlDrawer::WantedSize(const Picture& picture, int& width, int& height) const {
    // A file is decoded at the size it is shown at; pixels in memory are what they are.
    width = picture.width, height = picture.height;
    if (!picture.source) return;
    const float scale =
        std::min({rasterScale > 0 ? rasterScale : 1.0f, static_cast<float>(MaxPictureSide) / std::max(1, picture.width),
                  static_cast<float>(MaxPictureSide) / std::max(1, picture.height)});
    width = std::max(1, static_cast<int>(std::lround(picture.width * scale)));
    height = std::max(1, static_cast<int>(std::lround(picture.height * scale)));
}

void SdlDrawer::Prefetch(const DrawList& list) {
    struct Job {
        const Picture* picture;
        int width, height;
    };
    std::vector<Job> jobs;
    for (const DrawItem& item : list.items) {
        const Picture* picture = item.picture.get();
        if (!picture || item.kind != DrawItem::Kind::Quad || !(item.color.a > 0) || !RasterisedFromSvg(*picture) ||
            picture->width <= 0 || picture->height <= 0 || prefetched.count(picture))
            continue;
        int width = 0, height = 0;
        WantedSize(*picture, width, height);
        auto it = pictures.find(picture);
        if (it != pictures.end() && !it->second.owner.expired() &&
            (it->second.failed || (it->second.wantedWidth == width && it->second.wantedHeight == height)))
            continue;
        prefetched[picture];
        jobs.push_back({picture, width, height});
    }
    // One alone decodes where it is drawn, as ever.
    if (jobs.size() < 2) {
        prefetched.clear();
        return;
    }
    // The largest first, so no thread is left with it at the end.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        return static_cast<long long>(a.width) * a.height > static_cast<long long>(b.width) * b.height;
    });
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            Prefetched& out = prefetched.find(jobs[i].picture)->second;
            try {
                out.surface = DecodeSurface(*jobs[i].picture, jobs[i].width, jobs[i].height);
            } catch (const std::exception& e) {
                out.failure = e.what();
            }
        }
    };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A page without threads decodes them one after another here.
    const std::size_t helpers = 0;
#else
    const std::size_t helpers =
        std::min<std::size_t>({jobs.size() - 1, std::max(1u, std::thread::hardware_concurrency()) - 1, 3});
#endif
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
}

void SdlDrawer::FreePrefetched() {
    for (auto& [picture, ready] : prefetched) SDL_FreeSurface(ready.surface);
    prefetched.clear();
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
    if (opaque && pixels->format->format == SDL_PIXELFORMAT_RGBA32 && !SDL_MUSTLOCK(pixels)) {
        // Red and blue trade places where they lie: a sky the size of the
        // screen is not copied to change its order.
        SDL_Surface* same = SDL_CreateRGBSurfaceWithFormatFrom(pixels->pixels, pixels->w, pixels->h, 32, pixels->pitch,
                                                               SDL_PIXELFORMAT_ARGB8888);
        if (same) {
            for (int y = 0; y < pixels->h; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels->pixels) +
                                                             static_cast<std::ptrdiff_t>(y) * pixels->pitch);
                for (int x = 0; x < pixels->w; ++x) {
                    const std::uint32_t p = row[x];
                    row[x] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
                }
            }
            // The new surface frees the pixels as the old one would have.
            same->flags = (same->flags & ~SDL_PREALLOC) | (pixels->flags & (SDL_PREALLOC | SDL_SIMD_ALIGNED));
            pixels->flags |= SDL_PREALLOC;
            SDL_FreeSurface(pixels);
            pixels = same;
        }
    } else if (opaque) {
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
        return StretchIntoScratch(base, width, height, &SpansOf(image, *base));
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
    // SDL's linear stretch, passing over what is clear.
    if (!StretchLinear(*base, *scaled, &SpansOf(image, *base)) &&
        SDL_SoftStretchLinear(base, nullptr, scaled, nullptr) != 0) {
        SDL_FreeSurface(scaled);
        return nullptr;
    }
    image.scaled.push_back({width, height, scaled, frame});
    return scaled;
}

const RowSpans& SdlDrawer::SpansOf(Image& image, const SDL_Surface& base) {
    if (!image.spansKnown) {
        image.spans = RowSpans::Of(base);
        image.spansKnown = true;
    }
    return image.spans;
}

SDL_Surface* SdlDrawer::StretchIntoScratch(SDL_Surface* from, int width, int height, const RowSpans* spans) {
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
    if (!StretchLinear(*from, *scratch, spans) && SDL_SoftStretchLinear(from, nullptr, scratch, nullptr) != 0)
        return nullptr;
    return scratch;
}

void SdlDrawer::FreeScratch() {
    if (scratch) SDL_FreeSurface(scratch);
    scratch = nullptr;
}

void SdlDrawer::DrawText(const DrawItem& item) {
    if (item.runs.empty() || !(item.fontSize > 0)) return;
    const float pixelsPerUnit = PixelsPerUnit(item.transform, viewport.Scale());
    const float pixelSize = FontRasterSize(item.fontSize, pixelsPerUnit);
    if (!(pixelSize > 0)) return;
    // Laid out in pixels of the size drawn, so glyphs land 1:1 on the target.
    const float k = pixelSize / item.fontSize;
    const float wrapPixels = item.wrap && item.rect.size.x > 0 ? item.rect.size.x * k : 0;
    const bool outlined = item.outlineColor.a > 0 && item.outlineWidth > 0;
    const bool shadowed = item.shadowColor.a > 0 && (item.shadowOffset.x != 0 || item.shadowOffset.y != 0);
    const float ring = outlined ? std::max(MinOutlinePixels, item.outlineWidth * k) : 0;
    TextEntry* entry = LaidOutText(item, pixelSize, wrapPixels, ring);
    if (!entry) return;
    const TextLayout& layout = entry->layout;

    const int column = static_cast<int>(item.align) % 3, row = static_cast<int>(item.align) / 3;
    const RectArea& r = item.rect;
    const float blockHeight = layout.height / k;
    const float top = row == 0 ? r.Max().y : row == 1 ? r.Center().y + blockHeight * 0.5f : r.min.y + blockHeight;
    // Upright text is copied pixel for pixel onto whole pixels: neither
    // stretched nor spread over two, which blurs small text.
    const Affine2D& t = item.transform;
    const bool upright = t.b == 0 && t.c == 0 && t.a > 0 && t.d > 0;
    const float pad = static_cast<float>(entry->pad);
    Vec2 shadowPixels;
    if (shadowed) {
        Vec2 v = t.ApplyVector(item.shadowOffset) * viewport.Scale();
        shadowPixels = {std::round(v.x), std::round(-v.y)};
    }

    // Turned words are turned pixel by pixel. At a quarter or half turn (a
    // wheel's labels at rest) the box's corners line up with the pixels and
    // SDL's software renderer would copy the words unturned, squeezed across
    // the turned box, as it does pictures.
    std::vector<Vec2> quad(4);
    auto submit = [&](Image& image, const RectArea& area, Color color) {
        if (!(color.a > 0)) return;
        quad[0] = area.min;
        quad[1] = {area.Max().x, area.min.y};
        quad[2] = area.Max();
        quad[3] = {area.min.x, area.Max().y};
        if (target) {
            BlitTurned(image, quad, t, area, color);
            return;
        }
        if (CopyTurned(image, quad, t, color)) {
            rendererQueued = true;
            return;
        }
        SubmitFan(&image, quad, t, area, color);
    };
    for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
        Image& piece = entry->pieces[i];
        if (!piece.surface && !piece.texture) continue;
        const TextLayout::Piece& laid = layout.pieces[i];
        const float lineWidth = layout.lineWidths[laid.line] / k;
        const float left = column == 0   ? r.min.x
                           : column == 1 ? r.Center().x - lineWidth * 0.5f
                                         : r.Max().x - lineWidth;
        const float x0 = left + laid.x / k;
        const float y1 = top - laid.line * layout.lineSkip / k;
        const Vec2 size = entry->sizes[i] * (1.0f / k);
        const RectArea area{{x0, y1 - size.y}, size};
        const Color color = item.runs[static_cast<std::size_t>(laid.run)].color;
        Image* ringImage =
            outlined && (entry->outlines[i].surface || entry->outlines[i].texture) ? &entry->outlines[i] : nullptr;
        // Under the glyphs, the ring and the shadow of both.
        Image* shadowImage = ringImage ? ringImage : &piece;
        const float shadowPad = ringImage ? pad : 0;
        if (upright) {
            const Vec2 corner = viewport.CanvasToScreen(t.Apply({area.min.x, area.Max().y}));
            const float x = std::round(corner.x), y = std::round(corner.y);
            auto copy = [&](Image& image, float offsetX, float offsetY, Color c) {
                if (!(c.a > 0)) return;
                CopyImage(image,
                          {x + offsetX, y + offsetY, static_cast<float>(image.width), static_cast<float>(image.height)},
                          c);
            };
            if (shadowed) copy(*shadowImage, shadowPixels.x - shadowPad, shadowPixels.y - shadowPad, item.shadowColor);
            if (ringImage) copy(*ringImage, -pad, -pad, item.outlineColor);
            copy(piece, 0, 0, color);
            continue;
        }
        const float padUnits = pad / k;
        const RectArea ringArea{area.min - Vec2{padUnits, padUnits}, area.size + Vec2{padUnits, padUnits} * 2.0f};
        if (shadowed) {
            RectArea moved = ringImage ? ringArea : area;
            moved.min = moved.min + item.shadowOffset;
            submit(*shadowImage, moved, item.shadowColor);
        }
        if (ringImage) submit(*ringImage, ringArea, item.outlineColor);
        submit(piece, area, color);
    }
}

SdlDrawer::TextEntry* SdlDrawer::LaidOutText(const DrawItem& item, float pixelSize, float wrapPixels, float ring) {
    std::string& key = keyScratch;
    key.clear();
    const int sizeKey = static_cast<int>(std::lround(pixelSize * FontCache::Steps));
    const int wrapKey = wrapPixels > 0 ? static_cast<int>(std::lround(wrapPixels * 4)) : -1;
    const int ringKey = static_cast<int>(std::lround(ring * FontCache::Steps));
    key.append(reinterpret_cast<const char*>(&sizeKey), sizeof sizeKey);
    key.append(reinterpret_cast<const char*>(&wrapKey), sizeof wrapKey);
    key.append(reinterpret_cast<const char*>(&ringKey), sizeof ringKey);
    for (const TextRun& run : item.runs) {
        std::uint32_t length = static_cast<std::uint32_t>(run.text.size());
        key.append(reinterpret_cast<const char*>(&length), sizeof length);
        key += run.text;
    }
    if (auto it = texts.find(key); it != texts.end()) {
        it->second.lastFrame = frame;
        return &it->second;
    }

    TTF_Font* font = fonts.GetAt(pixelSize);
    if (!font) return nullptr;
    std::vector<std::string_view> runs;
    runs.reserve(item.runs.size());
    for (const TextRun& run : item.runs) runs.emplace_back(run.text);

    TextEntry entry;
    entry.layout = BreakAsMeasured(item, font, runs, wrapPixels);
    entry.lastFrame = frame;
    entry.pad = ring > 0 ? static_cast<int>(std::ceil(ring + 0.5f)) : 0;
    // White glyphs; each run's colour is applied when drawing, so a colour
    // tween does not lay the text out again.
    entry.pieces.resize(entry.layout.pieces.size());
    entry.sizes.resize(entry.layout.pieces.size());
    if (ring > 0) entry.outlines.resize(entry.layout.pieces.size());
    for (std::size_t i = 0; i < entry.layout.pieces.size(); ++i) {
        const TextLayout::Piece& piece = entry.layout.pieces[i];
        if (piece.text.find_first_not_of(" \t") == std::string::npos) continue;
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, piece.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!surface) continue;
        entry.sizes[i] = {static_cast<float>(surface->w), static_cast<float>(surface->h)};
        if (ring > 0) {
            if (SDL_Surface* outline = OutlineOf(*surface, ring, entry.pad);
                !outline || !MakeImage(entry.outlines[i], outline, false))
                entry.outlines[i] = Image{};
        }
        if (!MakeImage(entry.pieces[i], surface, false)) entry.pieces[i] = Image{};
    }
    return &texts.emplace(key, std::move(entry)).first->second;
}

TextLayout SdlDrawer::BreakAsMeasured(const DrawItem& item, TTF_Font* font, const std::vector<std::string_view>& runs,
                                      float wrapPixels) {
    if (!(wrapPixels > 0)) return TextLayout::Build(font, runs, 0);
    // Lines break where the UI's layout measured them (TtfTextMeasurer), so
    // a window's scale never wraps words that fit their rectangle, or joins
    // lines it sized for: glyphs do not grow exactly with the size.
    const int measured = FontPixelSize(item.fontSize, 1);
    TTF_Font* reference = fonts.Get(measured);
    if (!reference) return TextLayout::Build(font, runs, wrapPixels);
    const TextLayout lines =
        TextLayout::Build(reference, runs, item.rect.size.x * static_cast<float>(measured) / item.fontSize);
    std::vector<std::string> parts;
    std::vector<int> runOf;
    int line = 0;
    for (const TextLayout::Piece& piece : lines.pieces) {
        std::string text(static_cast<std::size_t>(piece.line - line), '\n');
        line = piece.line;
        parts.push_back(text + piece.text);
        runOf.push_back(piece.run);
    }
    std::vector<std::string_view> views(parts.begin(), parts.end());
    TextLayout layout = TextLayout::Build(font, views, 0);
    for (TextLayout::Piece& piece : layout.pieces) piece.run = runOf[static_cast<std::size_t>(piece.run)];
    // Blank lines at the end still count towards the block's height.
    const std::size_t count = lines.lineWidths.size();
    if (layout.lineWidths.size() < count) {
        layout.lineWidths.resize(count, 0);
        layout.height = static_cast<float>(count) * layout.lineSkip;
    }
    return layout;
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
            for (Image& ring : it->second.outlines) FreeImage(ring);
            it = texts.erase(it);
        } else {
            for (Image& piece : it->second.pieces) sweepScaled(piece);
            for (Image& ring : it->second.outlines) sweepScaled(ring);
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
        for (const Image& ring : entry.outlines) total += bytes(ring);
    }
    return total;
}

} // namespace engine
