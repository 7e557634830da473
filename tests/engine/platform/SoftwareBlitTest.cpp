#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/sdl/SoftwareBlit.h"

// The direct pixel routines must give, to the bit, what SDL's software
// renderer gives for the same copy, fill or triangle: each case is drawn both
// ways onto the same background and every pixel compared.
namespace {

using engine::PixelPoint;
using engine::PixelRect;
using engine::Tint;

constexpr int Width = 96, Height = 80;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Alphas that take every branch: none, full, and between.
std::uint8_t PickAlpha(std::mt19937& random) {
    // Two of the four outcomes are fixed at 0 and 255, so the extremes turn up in about half the
    // pixels. A plain random byte would reach each of them only once in 256.
    switch (random() % 4) {
    case 0: return 0;
    case 1: return 255;
    default: return static_cast<std::uint8_t>(random() % 256);
    }
}

// A picture of `w` x `h` in `format`, its colours and alphas scattered;
// `opaque` keeps every alpha at 255.
SurfacePtr Picture(int w, int h, Uint32 format, bool opaque, unsigned seed) {
    // The format must have 32 bits per pixel, since pixels are written below as whole `Uint32`
    // values.
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format));
    // Seeding a local generator makes the picture depend on the arguments alone. Two calls with
    // the same arguments give the same pixels, which the comparisons rely on.
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y) {
        // `pitch` counts bytes and may exceed `w * 4`, so the row is found in bytes first and cast
        // to pixels afterwards.
        auto* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t a = opaque ? 255 : PickAlpha(random);
            row[x] = SDL_MapRGBA(s->format, random() % 256, random() % 256, random() % 256, a);
        }
    }
    return s;
}

// The background both ways draw over: opaque, as a cleared frame is.
SurfacePtr Background() { return Picture(Width, Height, SDL_PIXELFORMAT_ARGB8888, true, 7); }

// The first pixel where the two differ, or "" when none does.
std::string FirstDifference(const SDL_Surface& a, const SDL_Surface& b) {
    // The bounds come from `a`, so `b` must be at least as large, and both need 32-bit pixels in
    // the same format for raw values to be comparable. Rows go from the top and pixels from the
    // left, so the reported one is the topmost, then leftmost. Alpha bits count as well.
    for (int y = 0; y < a.h; ++y) {
        for (int x = 0; x < a.w; ++x) {
            Uint32 pa = reinterpret_cast<const Uint32*>(static_cast<const std::uint8_t*>(a.pixels) + y * a.pitch)[x];
            Uint32 pb = reinterpret_cast<const Uint32*>(static_cast<const std::uint8_t*>(b.pixels) + y * b.pitch)[x];
            if (pa != pb) {
                char text[96];
                std::snprintf(text, sizeof text, "at (%d, %d): 0x%08x, SDL 0x%08x", x, y, pa, pb);
                return text;
            }
        }
    }
    return "";
}

// SDL's software renderer drawing onto `target`.
struct Reference {
    // The surface is borrowed and must outlive this object; the renderer is owned and destroyed
    // with it.
    SDL_Surface* target;
    SDL_Renderer* renderer;
    explicit Reference(SDL_Surface& surface) : target(&surface), renderer(SDL_CreateSoftwareRenderer(&surface)) {}
    ~Reference() { SDL_DestroyRenderer(renderer); }

    void Clip(const PixelRect& clip) {
        SDL_Rect r{clip.x, clip.y, clip.w, clip.h};
        SDL_RenderSetClipRect(renderer, &r);
    }
    // The caller owns the returned texture and destroys it while the renderer is still alive.
    // Colour and alpha modulation carry the tint, and blend mode is set explicitly so that the
    // picture's alpha takes effect.
    SDL_Texture* Texture(SDL_Surface& picture, Tint tint) {
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, &picture);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(texture, tint.a);
        return texture;
    }
};

// Together these cover a neutral tint, alpha alone, colour alone, both at once, and an alpha of 1,
// where almost nothing is added and a rounding difference would show.
const Tint tints[] = {{255, 255, 255, 255}, {255, 255, 255, 128}, {200, 100, 50, 255}, {30, 200, 90, 77}, {0, 0, 0, 1}};
const PixelRect wholeClip{0, 0, Width, Height};
const PixelRect someClip{10, 6, 60, 50};

// `x` and `y` are where the picture's top-left corner goes on the target, and may be negative.
// With the 37 by 29 picture used below, (-9, -7) leaves 28 by 22 pixels visible, starting at texel
// (9, 7). At (70, 60) the target's edges leave 26 by 20. At (5, 3) `someClip` begins at (10, 6),
// so 5 columns and 3 rows are cut and 32 by 26 remain.
struct Placement {
    const char* name;
    int x, y;
    PixelRect clip;
};
// Inside, over each edge, and cut by a clip rectangle.
const Placement placements[] = {
    {"inside", 20, 15, wholeClip},
    {"over the left and top", -9, -7, wholeClip},
    {"over the right and bottom", 70, 60, wholeClip},
    {"clipped", 5, 3, someClip},
};

// Two pixel layouts are used, each with and without translucent pixels, because a blit between
// unlike layouts has to reorder channels as well as blend them.
TEST(SoftwareBlit, CopiesMatchTheRenderersCopy) {
    struct Source {
        const char* name;
        Uint32 format;
        bool opaque;
    };
    const Source sources[] = {{"translucent RGBA", SDL_PIXELFORMAT_RGBA32, false},
                              {"opaque RGBA", SDL_PIXELFORMAT_RGBA32, true},
                              {"opaque ARGB", SDL_PIXELFORMAT_ARGB8888, true},
                              {"translucent ARGB", SDL_PIXELFORMAT_ARGB8888, false}};
    for (const Source& source : sources) {
        SurfacePtr picture = Picture(37, 29, source.format, source.opaque, 11);
        for (const Placement& at : placements) {
            for (const Tint& tint : tints) {
                SCOPED_TRACE(std::string(source.name) + ", " + at.name + ", tint " + std::to_string(tint.r) + " " +
                             std::to_string(tint.g) + " " + std::to_string(tint.b) + " " + std::to_string(tint.a));
                // A fresh background is needed for each tint, as blending onto an earlier result
                // would change what is being compared.
                SurfacePtr expected = Background();
                {
                    Reference sdl(*expected);
                    sdl.Clip(at.clip);
                    SDL_Texture* texture = sdl.Texture(*picture, tint);
                    SDL_Rect to{at.x, at.y, picture->w, picture->h};
                    SDL_RenderCopy(sdl.renderer, texture, nullptr, &to);
                    // SDL may queue draw commands, so the copy is forced onto the surface before
                    // its texture is destroyed.
                    SDL_RenderFlush(sdl.renderer);
                    SDL_DestroyTexture(texture);
                }
                // Opaque pictures at full alpha may be copied without blending: the same pixels.
                for (bool blend : {true, false}) {
                    // Without blending, source alpha is ignored, so the result can equal the
                    // blended one only if neither the picture nor the tint is translucent. Other
                    // combinations are skipped.
                    if (!blend && !(source.opaque && tint.a == 255)) continue;
                    SCOPED_TRACE(blend ? "blended" : "copied");
                    SurfacePtr drawn = Background();
                    engine::BlitTinted(*picture, *drawn, at.x, at.y, at.clip, tint, blend);
                    EXPECT_EQ(FirstDifference(*drawn, *expected), "");
                }
                // `BlitBlended` takes no tint, so it is held to the same reference only where
                // `IsWhite` accepts the tint, and only for the RGBA picture.
                if (tint.IsWhite() && source.format == SDL_PIXELFORMAT_RGBA32) {
                    SurfacePtr plain = Background();
                    engine::BlitBlended(*picture, *plain, at.x, at.y, at.clip);
                    EXPECT_EQ(FirstDifference(*plain, *expected), "") << "untinted";
                }
            }
        }
    }
}

TEST(SoftwareBlit, TranslucentFillsMatchTheRenderersFill) {
    // The second rectangle starts outside the target and is taller than it: {-5, -5, 20, 100}
    // leaves 15 columns over all 80 rows. The third runs past the right and bottom and leaves 36
    // by 40. The last covers the target exactly.
    const PixelRect rects[] = {{20, 15, 30, 20}, {-5, -5, 20, 100}, {60, 40, 50, 50}, {0, 0, Width, Height}};
    for (const PixelRect& rect : rects) {
        for (const PixelRect& clip : {wholeClip, someClip}) {
            for (const Tint& tint : tints) {
                if (tint.a == 255) continue; // opaque fills are plain fills
                SCOPED_TRACE("rect " + std::to_string(rect.x) + "," + std::to_string(rect.y) + " alpha " +
                             std::to_string(tint.a) + (clip.w == Width ? "" : ", clipped"));
                SurfacePtr expected = Background();
                {
                    Reference sdl(*expected);
                    sdl.Clip(clip);
                    // A fill uses the renderer's draw blend mode, not a texture's. It has to be
                    // set here, since SDL's default for drawing is to overwrite.
                    SDL_SetRenderDrawBlendMode(sdl.renderer, SDL_BLENDMODE_BLEND);
                    SDL_SetRenderDrawColor(sdl.renderer, tint.r, tint.g, tint.b, tint.a);
                    SDL_Rect r{rect.x, rect.y, rect.w, rect.h};
                    SDL_RenderFillRect(sdl.renderer, &r);
                    SDL_RenderFlush(sdl.renderer);
                }
                SurfacePtr drawn = Background();
                // The rectangle is passed uncut, so the routine has to limit it both to the clip
                // and to the surface.
                engine::FillBlended(*drawn, rect, clip, tint);
                EXPECT_EQ(FirstDifference(*drawn, *expected), "");
            }
        }
    }
}

struct Triangle {
    const char* name;
    PixelPoint to[3];
    PixelPoint from[3];
};

// Corners of a 40 x 30 picture's triangles.
const Triangle triangles[] = {
    {"turned a little", {{30, 8}, {68, 20}, {22, 40}}, {{0, 0}, {40, 0}, {0, 30}}},
    {"its other half", {{68, 20}, {60, 52}, {22, 40}}, {{40, 0}, {40, 30}, {0, 30}}},
    {"the other way round", {{22, 40}, {68, 20}, {30, 8}}, {{0, 30}, {40, 0}, {0, 0}}},
    {"thin and long", {{2, 2}, {90, 10}, {3, 6}}, {{0, 0}, {40, 15}, {5, 30}}},
    {"over the edges", {{-20, -10}, {110, 30}, {40, 95}}, {{0, 0}, {40, 0}, {20, 30}}},
    {"shrunk", {{50, 50}, {58, 52}, {52, 60}}, {{0, 0}, {40, 0}, {0, 30}}},
    {"a slice of the middle", {{48, 40}, {70, 12}, {80, 30}}, {{20, 15}, {31, 2}, {37, 9}}},
    {"mirrored", {{70, 8}, {30, 14}, {74, 44}}, {{0, 0}, {40, 0}, {0, 30}}},
    {"upside down", {{60, 60}, {20, 58}, {62, 20}}, {{0, 0}, {40, 0}, {0, 30}}},
};

// The triangle as SDL's software renderer draws it over the background.
SurfacePtr Geometry(SDL_Surface& picture, const Triangle& t, const PixelRect& clip, const Tint& tint) {
    SurfacePtr expected = Background();
    Reference sdl(*expected);
    sdl.Clip(clip);
    SDL_Texture* texture = sdl.Texture(picture, Tint{});
    SDL_Vertex v[3];
    for (int i = 0; i < 3; ++i) {
        // A quarter off, away from zero, so the renderer's truncation
        // lands on the very pixel and texel.
        auto pixel = [](int n) { return n >= 0 ? n + 0.25f : n - 0.25f; };
        v[i].position = {pixel(t.to[i].x), pixel(t.to[i].y)};
        v[i].color = {tint.r, tint.g, tint.b, tint.a};
        auto texel = [](int n, int size) {
            return n == 0 || n == size ? static_cast<float>(n) / size : (n + 0.25f) / size;
        };
        v[i].tex_coord = {texel(t.from[i].x, picture.w), texel(t.from[i].y, picture.h)};
    }
    SDL_RenderGeometry(sdl.renderer, texture, v, 3, nullptr, 0);
    SDL_RenderFlush(sdl.renderer);
    SDL_DestroyTexture(texture);
    return expected;
}

// Triangles of a picture, as a turned picture's two halves or a fill's
// slice: the same pixels covered, the same texel chosen for each.
TEST(SoftwareBlit, TrianglesMatchTheRenderersGeometry) {
    SurfacePtr picture = Picture(40, 30, SDL_PIXELFORMAT_RGBA32, false, 23);
    for (const Triangle& t : triangles) {
        for (const PixelRect& clip : {wholeClip, someClip}) {
            for (const Tint& tint : tints) {
                SCOPED_TRACE(std::string(t.name) + (clip.w == Width ? "" : ", clipped") + ", alpha " +
                             std::to_string(tint.a) + ", red " + std::to_string(tint.r));
                SurfacePtr drawn = Background();
                engine::BlitTriangle(*picture, t.from, *drawn, t.to, clip, tint);
                EXPECT_EQ(FirstDifference(*drawn, *Geometry(*picture, t, clip, tint)), "");
            }
        }
    }
}

// A picture that is clear around its shape, as most are (a tree is nine
// parts clear in ten): told where each row has anything, the triangle skips
// the rest and still gives every pixel SDL gives, at the shape's edges, past
// the texture's ends (where the edge texels run on) and on rows with nothing.
TEST(SoftwareBlit, TrianglesSkipOnlyClearTexels) {
    for (Uint32 format : {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_ARGB8888}) {
        SurfacePtr picture = Picture(40, 30, format, false, 41);
        std::mt19937 random(5);
        for (int y = 0; y < picture->h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(picture->pixels) + y * picture->pitch);
            // Some rows wholly clear, some reaching an edge, the rest inside.
            int first = static_cast<int>(random() % 20), end = 20 + static_cast<int>(random() % 21);
            if (y % 7 == 3) first = end = 0;
            if (y % 5 == 1) first = 0;
            if (y % 5 == 2) end = picture->w;
            for (int x = 0; x < picture->w; ++x) {
                if (x < first || x >= end) row[x] &= 0x00FFFFFFu;
                else if (x == first || x == end - 1) row[x] |= 0xFF000000u;
            }
        }
        const engine::RowSpans spans = engine::RowSpans::Of(*picture);
        ASSERT_EQ(spans.first.size(), 30u);
        EXPECT_EQ(spans.first[3], spans.end[3]) << "a clear row";
        for (const Triangle& t : triangles) {
            for (const PixelRect& clip : {wholeClip, someClip}) {
                for (const Tint& tint : tints) {
                    SCOPED_TRACE(std::string(t.name) + (clip.w == Width ? "" : ", clipped") + ", alpha " +
                                 std::to_string(tint.a) + (format == SDL_PIXELFORMAT_RGBA32 ? ", RGBA" : ", ARGB"));
                    SurfacePtr drawn = Background();
                    engine::BlitTriangle(*picture, t.from, *drawn, t.to, clip, tint, &spans);
                    EXPECT_EQ(FirstDifference(*drawn, *Geometry(*picture, t, clip, tint)), "");
                }
            }
        }
    }
}

// A picture stretched to another size: SDL's linear stretch to the bit,
// growing and shrinking, by odd factors and to a pixel or two, in either
// layout. Told where its rows are clear, a pixel made only of clear texels
// comes out clear (no blend shows its colour) and every other is SDL's.
TEST(SoftwareBlit, StretchesAreSdlsLinearStretch) {
    const std::pair<int, int> from[] = {{40, 30}, {2, 2}, {3, 17}, {33, 2}};
    const std::pair<int, int> to[] = {{40, 30}, {43, 32}, {80, 61}, {39, 29}, {17, 9}, {1, 1}, {2, 45}, {97, 3}};
    for (Uint32 format : {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_ARGB8888}) {
        for (auto [w, h] : from) {
            SurfacePtr picture = Picture(w, h, format, false, 61);
            // Clear margins of their own on each row, and a clear row.
            std::mt19937 random(9);
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(picture->pixels) + y * picture->pitch);
                const int first = static_cast<int>(random() % (w / 2 + 1)),
                          end = w - static_cast<int>(random() % (w / 2 + 1));
                for (int x = 0; x < w; ++x)
                    if (x < first || x >= end || (h > 4 && y == h / 2)) row[x] &= 0x00FFFFFFu;
            }
            const engine::RowSpans spans = engine::RowSpans::Of(*picture);
            for (auto [dw, dh] : to) {
                SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " to " + std::to_string(dw) + "x" +
                             std::to_string(dh) + (format == SDL_PIXELFORMAT_RGBA32 ? ", RGBA" : ", ARGB"));
                SurfacePtr expected(SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, format));
                ASSERT_EQ(SDL_SoftStretchLinear(picture.get(), nullptr, expected.get(), nullptr), 0);
                SurfacePtr plain(SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, format));
                ASSERT_TRUE(engine::StretchLinear(*picture, *plain));
                EXPECT_EQ(FirstDifference(*plain, *expected), "");

                SurfacePtr skipping(SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, format));
                SDL_FillRect(skipping.get(), nullptr, 0x12345678u);
                ASSERT_TRUE(engine::StretchLinear(*picture, *skipping, &spans));
                for (int y = 0; y < dh; ++y) {
                    for (int x = 0; x < dw; ++x) {
                        auto at = [x, y](const SDL_Surface& s) {
                            return reinterpret_cast<const Uint32*>(static_cast<const std::uint8_t*>(s.pixels) +
                                                                   y * s.pitch)[x];
                        };
                        const Uint32 sdl = at(*expected), got = at(*skipping);
                        if ((sdl >> 24) == 0 ? got != 0 && got != sdl : got != sdl) {
                            ADD_FAILURE() << "at (" << x << ", " << y << "): " << std::hex << got << ", SDL " << sdl;
                            return;
                        }
                    }
                }
            }
        }
    }
}

} // namespace
