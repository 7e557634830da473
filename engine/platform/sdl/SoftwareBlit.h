#pragma once
#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace engine {

// Pixel routines for drawing straight onto an ARGB8888 surface in memory.
// Each gives exactly the pixels SDL's software renderer gives for the same
// request (the same integer rounding, coverage and texel choice), so the
// offscreen pictures stay as they were; they only skip the general
// per-pixel machinery that makes those paths slow.

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct PixelPoint {
    int x = 0, y = 0;
};

// A colour every texel is multiplied by, 255 a channel for none.
struct Tint {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool IsWhite() const { return (r & g & b & a) == 255; }
};

// `src` (RGBA32 or ARGB8888) copied 1:1 onto `dst` with its top left at
// (x, y), inside `clip` and `dst`: each texel's colour and alpha times
// `tint`, then blended by its alpha (or copied when `blend` is false), as
// SDL blits a surface with that colour and alpha modulation.
void BlitTinted(const SDL_Surface& src, SDL_Surface& dst, int x, int y, const PixelRect& clip, Tint tint, bool blend);

// `src` (RGBA32) blended 1:1 onto `dst` at (x, y) inside `clip` and `dst`
// with no tint, as SDL blends such a surface onto ARGB8888.
void BlitBlended(const SDL_Surface& src, SDL_Surface& dst, int x, int y, const PixelRect& clip);

// A rectangle of `dst` (inside `clip`) covered by `tint` blended by its
// alpha, as SDL blends a filled rectangle.
void FillBlended(SDL_Surface& dst, const PixelRect& rect, const PixelRect& clip, Tint tint);

// Where each row of a picture has something to show: its texels before
// `first[y]` and from `end[y]` on are clear (alpha 0), and blending a clear
// texel leaves the target as it was. A row with nothing has first == end.
struct RowSpans {
    std::vector<int> first, end;
    static RowSpans Of(const SDL_Surface& src);
};

// `src` stretched over the whole of `dst` (both RGBA32 or both ARGB8888)
// with SDL_SoftStretchLinear's arithmetic, so with its pixels. With `spans`
// (of `src`) a pixel made only of clear texels is left clear (0) without
// being worked out: its colour is not SDL's, which no blend shows. False
// when SDL's own stretch is needed (a side under two pixels, other formats).
bool StretchLinear(const SDL_Surface& src, SDL_Surface& dst, const RowSpans* spans = nullptr);

// One triangle of `src` onto `dst`: corners in whole pixels of `dst`,
// texels of `src` at those corners, nearest texel, pixel centres inside by
// the top-left rule, tinted and blended as BlitTinted, as SDL's software
// renderer draws a triangle of a textured geometry. With `spans` (of `src`)
// the pixels whose texels are clear are passed over, not fetched and blended.
void BlitTriangle(const SDL_Surface& src, const PixelPoint (&srcCorners)[3], SDL_Surface& dst,
                  const PixelPoint (&dstCorners)[3], const PixelRect& clip, Tint tint, const RowSpans* spans = nullptr);

} // namespace engine
