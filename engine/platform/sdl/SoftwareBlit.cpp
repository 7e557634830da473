/*
 * Draws tinted pictures, filled rectangles and textured triangles into an ARGB8888 surface on the
 * CPU. The entry points reject unsupported formats and clip to the target before touching a pixel.
 * Pictures mostly go through MixRows to MixRow; triangles work out the covered span of each row,
 * gather its texels and hand them to the same MixRow, while rectangles have a loop of their own.
 * With SSE2 four pixels are mixed at once and scalar code finishes the row, so both must give
 * identical results or row ends would show another shade.
 */
#include "engine/platform/sdl/SoftwareBlit.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

// x / 255 for 0 <= x <= 255 * 255, without a division.
inline std::uint32_t Div255(std::uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// The texel layouts a picture may have here; the target is always ARGB8888.
enum class Layout { Rgba32, Argb };

// Anything that is not ARGB8888 counts as RGBA32, so Drawable must have accepted the surface
// first.
Layout LayoutOf(const SDL_Surface& s) {
    return s.format->format == SDL_PIXELFORMAT_ARGB8888 ? Layout::Argb : Layout::Rgba32;
}

bool Drawable(const SDL_Surface& src, const SDL_Surface& dst) {
    return dst.format->format == SDL_PIXELFORMAT_ARGB8888 &&
           (src.format->format == SDL_PIXELFORMAT_ARGB8888 || src.format->format == SDL_PIXELFORMAT_RGBA32);
}

// The order of the steps and every rounding are SDL's: modulate colour,
// modulate alpha, premultiply, then source plus the rest of the target.
template <Layout L, bool ColorMod, bool AlphaMod, bool Blend>
inline std::uint32_t Mix(std::uint32_t texel, std::uint32_t target, Tint tint) {
    std::uint32_t sr, sg, sb;
    // The layouts differ only in where red and blue lie; alpha is the top byte in both, which for
    // RGBA32 holds on little-endian machines.
    if constexpr (L == Layout::Argb) {
        sr = (texel >> 16) & 0xFF, sg = (texel >> 8) & 0xFF, sb = texel & 0xFF;
    } else {
        sr = texel & 0xFF, sg = (texel >> 8) & 0xFF, sb = (texel >> 16) & 0xFF;
    }
    std::uint32_t sa = texel >> 24;
    if constexpr (ColorMod) {
        sr = Div255(sr * tint.r);
        sg = Div255(sg * tint.g);
        sb = Div255(sb * tint.b);
    }
    if constexpr (AlphaMod) sa = Div255(sa * tint.a);
    if constexpr (!Blend) {
        return (sa << 24) | (sr << 16) | (sg << 8) | sb;
    } else {
        // Below 255 SDL premultiplies; at 255 that changes nothing.
        sr = Div255(sr * sa);
        sg = Div255(sg * sa);
        sb = Div255(sb * sa);
        // Colour 200 at alpha 128 is premultiplied to 100. Over a target of 100 the rest is 127,
        // which adds 49, so 149 is written. A premultiplied channel is at most sa and the target's
        // share at most rest, so no sum passes 255 and spills into the next channel.
        const std::uint32_t rest = 255 - sa;
        std::uint32_t dr = sr + Div255(rest * ((target >> 16) & 0xFF));
        std::uint32_t dg = sg + Div255(rest * ((target >> 8) & 0xFF));
        std::uint32_t db = sb + Div255(rest * (target & 0xFF));
        std::uint32_t da = sa + Div255(rest * (target >> 24));
        return (da << 24) | (dr << 16) | (dg << 8) | db;
    }
}

// SDL's own blend of an RGBA32 texel without tint: nothing at alpha 0, the
// texel at 255, else shifts by 256 rather than divisions by 255.
inline std::uint32_t MixPlain(std::uint32_t texel, std::uint32_t target) {
    const std::uint32_t a = texel >> 24;
    if (a == 0) return target;
    const std::uint32_t sr = texel & 0xFF, sg = (texel >> 8) & 0xFF, sb = (texel >> 16) & 0xFF;
    if (a == 255) return 0xFF000000u | (sr << 16) | (sg << 8) | sb;
    // The weights add up to 256, so a channel stays within 255. Colour 200 at alpha 128 over 100
    // gives 150 here, where Mix gives 149.
    auto channel = [a](std::uint32_t s, std::uint32_t d) { return (s * a + d * (256 - a)) >> 8; };
    const std::uint32_t dr = channel(sr, (target >> 16) & 0xFF), dg = channel(sg, (target >> 8) & 0xFF),
                        db = channel(sb, target & 0xFF);
    // Alpha weighs the target by 255 - a instead: an opaque target under alpha 128 ends at 128 +
    // 126 = 254.
    const std::uint32_t da = a + (((target >> 24) * (255 - a)) >> 8);
    return (da << 24) | (dr << 16) | (dg << 8) | db;
}

#if defined(__SSE2__)
// Four pixels at a time, two to a register in 16-bit lanes (B, G, R, A as
// ARGB8888 lies in memory); the same arithmetic as Mix and MixPlain.
inline __m128i Div255x(__m128i x) {
    // The largest product, 255 * 255, grows to 65280 with both additions, so an unsigned 16-bit
    // lane holds it.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

inline __m128i AlphaOf(__m128i px) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// RGBA32 texels put in ARGB8888 order.
inline __m128i SwapRedBlue(__m128i px) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
}

template <bool Blend>
inline __m128i MixTwo(__m128i s, __m128i d, __m128i tint) {
    s = Div255x(_mm_mullo_epi16(s, tint));
    if constexpr (!Blend) {
        return s;
    } else {
        const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        const __m128i a = AlphaOf(s);
        // Colour lanes times alpha; the alpha lane times 255 stays itself.
        const __m128i by =
            _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, _mm_set1_epi16(255)));
        const __m128i premultiplied = Div255x(_mm_mullo_epi16(s, by));
        return _mm_add_epi16(premultiplied, Div255x(_mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), a), d)));
    }
}

inline __m128i MixPlainTwo(__m128i s, __m128i d) {
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i a = AlphaOf(s);
    const __m128i colour = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(256), a))), 8);
    const __m128i alpha =
        _mm_add_epi16(a, _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a)), 8));
    __m128i mixed = _mm_or_si128(_mm_andnot_si128(alphaLanes, colour), _mm_and_si128(alphaLanes, alpha));
    // These masks stand in for MixPlain's early returns. Without them an opaque 255 over 0 would
    // give 255 * 255 >> 8 = 254, and a clear texel would lower a target alpha of 255 to 254.
    const __m128i none = _mm_cmpeq_epi16(a, _mm_setzero_si128());
    const __m128i full = _mm_cmpeq_epi16(a, _mm_set1_epi16(255));
    mixed = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(none, full), mixed), _mm_and_si128(none, d));
    return _mm_or_si128(mixed, _mm_and_si128(full, s));
}

// Mode: 0 tinted and blended, 1 tinted and copied, 2 SDL's plain blend.
template <Layout L, int Mode>
inline __m128i MixFour(__m128i texels, __m128i targets, __m128i tint) {
    const __m128i zero = _mm_setzero_si128();
    __m128i sLo = _mm_unpacklo_epi8(texels, zero), sHi = _mm_unpackhi_epi8(texels, zero);
    if constexpr (L == Layout::Rgba32) {
        sLo = SwapRedBlue(sLo);
        sHi = SwapRedBlue(sHi);
    }
    const __m128i dLo = _mm_unpacklo_epi8(targets, zero), dHi = _mm_unpackhi_epi8(targets, zero);
    if constexpr (Mode == 2) return _mm_packus_epi16(MixPlainTwo(sLo, dLo), MixPlainTwo(sHi, dHi));
    else return _mm_packus_epi16(MixTwo<Mode == 0>(sLo, dLo, tint), MixTwo<Mode == 0>(sHi, dHi, tint));
}

// Lanes are given from the highest down, so this is the B, G, R, A order that RGBA32 texels have
// only after SwapRedBlue.
inline __m128i TintLanes(Tint t) { return _mm_set_epi16(t.a, t.r, t.g, t.b, t.a, t.r, t.g, t.b); }
#endif

PixelRect Intersect(PixelRect a, PixelRect b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Rectangles that do not meet give a width or height of 0, never a negative one.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

const std::uint32_t* Row(const SDL_Surface& s, int y) {
    // The pitch is in bytes and may exceed four times the width, so rows are stepped in bytes
    // before the cast.
    return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s.pixels) +
                                                  static_cast<std::ptrdiff_t>(y) * s.pitch);
}
std::uint32_t* Row(SDL_Surface& s, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s.pixels) +
                                            static_cast<std::ptrdiff_t>(y) * s.pitch);
}

// One row: `count` texels over as many target pixels.
template <Layout L, int Mode>
void MixRow(const std::uint32_t* in, std::uint32_t* out, int count, Tint tint) {
    // Shared by both loops: the vector loop stops with up to three pixels left, and the scalar
    // loop starts there, or at 0 without SSE2.
    int i = 0;
#if defined(__SSE2__)
    const __m128i lanes = TintLanes(tint);
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // Blending clear texels leaves the target as it was, to the bit:
        // pictures are mostly clear around their shapes.
        // Opaque ones under an opaque tint cover it: a copy.
        if constexpr (Mode != 1) {
            const __m128i alpha = _mm_and_si128(texels, alphaBytes);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF) continue;
            // The copy still multiplies by the tint, in mode 2 as well, so callers of mode 2 must
            // pass a tint that changes nothing. Mode 1 ignores its targets, so the texels fill
            // that argument.
            if (tint.a == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBytes)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), MixFour<L, 1>(texels, texels, lanes));
                continue;
            }
        }
        __m128i targets = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), MixFour<L, Mode>(texels, targets, lanes));
    }
#endif
    for (; i < count; ++i) {
        if constexpr (Mode == 2) out[i] = MixPlain(in[i], out[i]);
        else out[i] = Mix<L, true, true, Mode == 0>(in[i], out[i], tint);
    }
}

template <Layout L, int Mode>
void MixRows(const SDL_Surface& src, SDL_Surface& dst, PixelRect area, int srcX, int srcY, Tint tint) {
    // `area` is in target pixels and already clipped to both surfaces; (srcX, srcY) is the texel
    // under its top left corner.
    for (int row = 0; row < area.h; ++row)
        MixRow<L, Mode>(Row(src, srcY + row) + srcX, Row(dst, area.y + row) + area.x, area.w, tint);
}

// Edge functions in half pixels: twice the signed area of (a, b, c).
inline long long Cross(PixelPoint a, PixelPoint b, long long cx, long long cy) {
    // Positive when c lies to the right of a -> b with y pointing down, so a positive area means
    // clockwise on screen: (0,0), (2,0), (0,2) gives 4.
    return static_cast<long long>(b.x - a.x) * (cy - a.y) - static_cast<long long>(b.y - a.y) * (cx - a.x);
}

// Whether the edge a -> b is a top or a left edge, which own the pixel
// centres lying exactly on them.
bool TopLeft(PixelPoint a, PixelPoint b, bool clockwise) {
    // Clockwise with y pointing down, a top edge runs right and a left edge runs up; the other
    // winding reverses both. Two triangles on either side of a shared edge thus blend each pixel
    // on it once, not twice or never.
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

long long FloorDiv(long long n, long long d) { // d > 0
    // C++ division rounds towards zero, so a negative inexact quotient needs one less: -7 / 2 is
    // -3, the floor is -4.
    long long q = n / d;
    if ((n % d) != 0 && n < 0) --q;
    return q;
}
long long CeilDiv(long long n, long long d) { return -FloorDiv(-n, d); }

// n / d stepped by `step` exactly, for n >= 0 wherever it is read.
struct Stepper {
    // Keeps n = q * d + r with 0 <= r < d. As dr is below d as well, one carry per step is enough.
    // From 7 with step -3 and divisor 5, (q, r) goes from (1, 2) to (0, 4), which is 4.
    long long q = 0, r = 0, dq = 0, dr = 0, d = 1;
    void Start(long long n, long long step, long long divisor) {
        d = divisor;
        q = FloorDiv(n, d);
        r = n - q * d;
        dq = FloorDiv(step, d);
        dr = step - dq * d;
    }
    void Next() {
        q += dq;
        r += dr;
        if (r >= d) {
            r -= d;
            ++q;
        }
    }
};

template <Layout L>
void TriangleRows(const SDL_Surface& src, SDL_Surface& dst, PixelRect box, const long long (&rowStart)[3],
                  const long long (&stepX)[3], const long long (&stepY)[3], const int (&bias)[3], long long area,
                  PixelPoint s0, PixelPoint s1, PixelPoint s2, Tint tint) {
    // The edge values weigh the corners and add up to `area`, so the third weight is area - w0 -
    // w1. A texel coordinate is then (s2 * area + w0 * (s0 - s2) + w1 * (s1 - s2)) / area, linear
    // in x, which lets a Stepper walk it without rounding error.
    const long long u0 = s0.x - s2.x, u1 = s1.x - s2.x, v0 = s0.y - s2.y, v1 = s1.y - s2.y;
    const long long uBase = static_cast<long long>(s2.x) * area, vBase = static_cast<long long>(s2.y) * area;
    const long long uStep = stepX[0] * u0 + stepX[1] * u1, vStep = stepX[0] * v0 + stepX[1] * v1;
    const auto* texels = static_cast<const std::uint8_t*>(src.pixels);
    const long long lastX = src.w - 1, lastY = src.h - 1;
    // Texels of a slanted span are scattered, so they are collected in runs of up to 64 for
    // MixRow, which reads them side by side.
    std::uint32_t gathered[64];
    long long w[3] = {rowStart[0], rowStart[1], rowStart[2]};
    for (int y = 0; y < box.h; ++y, w[0] += stepY[0], w[1] += stepY[1], w[2] += stepY[2]) {
        // The pixels of this row inside all three edges.
        long long lo = 0, hi = box.w - 1;
        // A pixel is in when w + x * stepX + bias >= 0 for each edge. With w = -5, stepX = 4 and
        // bias 0, need is 5 and lo becomes 2, since x = 1 still gives -1. A rising edge value
        // limits the left end, a falling one the right.
        for (int e = 0; e < 3 && lo <= hi; ++e) {
            const long long need = -bias[e] - w[e]; // x * stepX >= need
            if (stepX[e] > 0) lo = std::max(lo, CeilDiv(need, stepX[e]));
            else if (stepX[e] < 0) hi = std::min(hi, FloorDiv(-need, -stepX[e]));
            else if (need > 0) hi = -1;
        }
        if (lo > hi) continue;
        const long long w0 = w[0] + lo * stepX[0], w1 = w[1] + lo * stepX[1];
        Stepper u, v;
        u.Start(w0 * u0 + w1 * u1 + uBase, uStep, area);
        v.Start(w0 * v0 + w1 * v1 + vBase, vStep, area);
        std::uint32_t* out = Row(dst, box.y + y) + box.x + lo;
        for (long long left = hi - lo + 1; left > 0;) {
            const int count = static_cast<int>(std::min<long long>(left, 64));
            for (int i = 0; i < count; ++i, u.Next(), v.Next()) {
                // Holds the read inside the picture when source corners lie beyond it.
                const long long tx = std::clamp(u.q, 0LL, lastX), ty = std::clamp(v.q, 0LL, lastY);
                gathered[i] = *reinterpret_cast<const std::uint32_t*>(texels + ty * src.pitch + tx * 4);
            }
            MixRow<L, 0>(gathered, out, count, tint);
            out += count;
            left -= count;
        }
    }
}

} // namespace

void BlitTinted(const SDL_Surface& src, SDL_Surface& dst, int x, int y, const PixelRect& clip, Tint tint, bool blend) {
    if (!Drawable(src, dst)) return;
    PixelRect area = Intersect(Intersect({x, y, src.w, src.h}, clip), {0, 0, dst.w, dst.h});
    if (area.w <= 0 || area.h <= 0) return;
    // How much clipping cut off at the left and top: a picture at x = -10 starts with its texel
    // 10.
    const int srcX = area.x - x, srcY = area.y - y;
    // Without a tint SDL blends by other arithmetic, a shade apart.
    if (tint.IsWhite() && blend) {
        if (LayoutOf(src) == Layout::Rgba32) {
            MixRows<Layout::Rgba32, 2>(src, dst, area, srcX, srcY, Tint{});
        } else {
            SDL_Rect from{srcX, srcY, area.w, area.h}, to{area.x, area.y, area.w, area.h};
            // SDL takes a non-const surface and keeps the blend mode in it, so the mode is
            // switched for this blit and then put back for other users.
            SDL_Surface& source = const_cast<SDL_Surface&>(src);
            SDL_BlendMode before = SDL_BLENDMODE_NONE;
            SDL_GetSurfaceBlendMode(&source, &before);
            SDL_SetSurfaceBlendMode(&source, SDL_BLENDMODE_BLEND);
            SDL_BlitSurface(&source, &from, &dst, &to);
            SDL_SetSurfaceBlendMode(&source, before);
        }
        return;
    }
    // Otherwise modulating by 255 changes nothing, so one path serves every tint.
    if (LayoutOf(src) == Layout::Argb) {
        if (blend) MixRows<Layout::Argb, 0>(src, dst, area, srcX, srcY, tint);
        else MixRows<Layout::Argb, 1>(src, dst, area, srcX, srcY, tint);
    } else {
        if (blend) MixRows<Layout::Rgba32, 0>(src, dst, area, srcX, srcY, tint);
        else MixRows<Layout::Rgba32, 1>(src, dst, area, srcX, srcY, tint);
    }
}

void BlitBlended(const SDL_Surface& src, SDL_Surface& dst, int x, int y, const PixelRect& clip) {
    // ARGB8888 pictures draw nothing here; for RGBA32 this is the untinted, blended case of
    // BlitTinted.
    if (!Drawable(src, dst) || LayoutOf(src) != Layout::Rgba32) return;
    PixelRect area = Intersect(Intersect({x, y, src.w, src.h}, clip), {0, 0, dst.w, dst.h});
    if (area.w <= 0 || area.h <= 0) return;
    MixRows<Layout::Rgba32, 2>(src, dst, area, area.x - x, area.y - y, Tint{});
}

void FillBlended(SDL_Surface& dst, const PixelRect& rect, const PixelRect& clip, Tint tint) {
    if (dst.format->format != SDL_PIXELFORMAT_ARGB8888) return;
    PixelRect area = Intersect(Intersect(rect, clip), {0, 0, dst.w, dst.h});
    if (area.w <= 0 || area.h <= 0) return;
    // A white opaque texel under the tint, as Mix takes it: the colour and
    // alpha are the tint's own, the colour premultiplied once for the whole
    // rectangle, so each pixel is only the rest of the target added.
    const std::uint32_t sa = tint.a, rest = 255 - sa;
    const std::uint32_t pr = Div255(tint.r * sa), pg = Div255(tint.g * sa), pb = Div255(tint.b * sa);
#if defined(__SSE2__)
    const __m128i premultiplied =
        _mm_set_epi16(static_cast<short>(sa), static_cast<short>(pr), static_cast<short>(pg), static_cast<short>(pb),
                      static_cast<short>(sa), static_cast<short>(pr), static_cast<short>(pg), static_cast<short>(pb));
    const __m128i restLanes = _mm_set1_epi16(static_cast<short>(rest));
#endif
    for (int row = 0; row < area.h; ++row) {
        std::uint32_t* out = Row(dst, area.y + row) + area.x;
        int i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; i + 4 <= area.w; i += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
            const __m128i lo =
                _mm_add_epi16(premultiplied, Div255x(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), restLanes)));
            const __m128i hi =
                _mm_add_epi16(premultiplied, Div255x(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), restLanes)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; i < area.w; ++i) {
            const std::uint32_t t = out[i];
            // Every sum stays at or below sa + rest = 255, so the channels can be packed without
            // masking.
            out[i] = ((sa + Div255(rest * (t >> 24))) << 24) | ((pr + Div255(rest * ((t >> 16) & 0xFF))) << 16) |
                     ((pg + Div255(rest * ((t >> 8) & 0xFF))) << 8) | (pb + Div255(rest * (t & 0xFF)));
        }
    }
}

void BlitTriangle(const SDL_Surface& src, const PixelPoint (&srcCorners)[3], SDL_Surface& dst,
                  const PixelPoint (&dstCorners)[3], const PixelRect& clip, Tint tint) {
    if (!Drawable(src, dst) || src.w <= 0 || src.h <= 0) return;
    // Corners in half pixels, so pixel centres fall on whole numbers.
    PixelPoint d[3];
    for (int i = 0; i < 3; ++i) d[i] = {dstCorners[i].x * 2, dstCorners[i].y * 2};
    long long area = Cross(d[0], d[1], d[2].x, d[2].y);
    // A flat triangle covers no area, and the area is the divisor for the texel steps.
    if (area == 0) return;

    const int minX = std::min({d[0].x, d[1].x, d[2].x}), maxX = std::max({d[0].x, d[1].x, d[2].x});
    const int minY = std::min({d[0].y, d[1].y, d[2].y}), maxY = std::max({d[0].y, d[1].y, d[2].y});
    PixelRect box{minX >> 1, minY >> 1, (maxX - minX) >> 1, (maxY - minY) >> 1};
    box = Intersect(Intersect(box, {0, 0, dst.w, dst.h}), clip);
    if (box.w <= 0 || box.h <= 0) return;

    // The far texel edge is not a texel: corners on it sample the last one.
    PixelPoint s[3] = {srcCorners[0], srcCorners[1], srcCorners[2]};
    const int sMinX = std::min({s[0].x, s[1].x, s[2].x}), sMaxX = std::max({s[0].x, s[1].x, s[2].x});
    const int sMinY = std::min({s[0].y, s[1].y, s[2].y}), sMaxY = std::max({s[0].y, s[1].y, s[2].y});
    for (PixelPoint& p : s) {
        // Corners 0 and 16 become 0 and 15. A side without extent is left alone, as its single
        // coordinate would otherwise move to the texel before.
        if (sMaxX > sMinX && p.x == sMaxX) --p.x;
        if (sMaxY > sMinY && p.y == sMaxY) --p.y;
    }

    const bool clockwise = area > 0;
    area = std::llabs(area);
    // One pixel is two half pixels, hence the factor 2. Entry e belongs to the edge opposite
    // corner e, so its value is that corner's weight.
    long long stepX[3] = {2LL * (d[1].y - d[2].y), 2LL * (d[2].y - d[0].y), 2LL * (d[0].y - d[1].y)};
    long long stepY[3] = {2LL * (d[2].x - d[1].x), 2LL * (d[0].x - d[2].x), 2LL * (d[1].x - d[0].x)};
    // Centre of the box's first pixel: pixel 3 spans 6 to 8, so its centre is 7.
    const long long px = 2LL * box.x + 1, py = 2LL * box.y + 1;
    long long rowStart[3] = {Cross(d[1], d[2], px, py), Cross(d[2], d[0], px, py), Cross(d[0], d[1], px, py)};
    // A counterclockwise triangle has negative values inside; flipping every sign makes inside
    // positive, and the weights add up to the absolute area again.
    if (!clockwise) {
        for (int e = 0; e < 3; ++e) {
            stepX[e] = -stepX[e];
            stepY[e] = -stepY[e];
            rowStart[e] = -rowStart[e];
        }
    }
    // Edge values are whole numbers, so -1 turns >= 0 into > 0: centres exactly on an edge that is
    // neither top nor left are left out.
    const int bias[3] = {TopLeft(d[1], d[2], clockwise) ? 0 : -1, TopLeft(d[2], d[0], clockwise) ? 0 : -1,
                         TopLeft(d[0], d[1], clockwise) ? 0 : -1};

    if (LayoutOf(src) == Layout::Argb)
        TriangleRows<Layout::Argb>(src, dst, box, rowStart, stepX, stepY, bias, area, s[0], s[1], s[2], tint);
    else TriangleRows<Layout::Rgba32>(src, dst, box, rowStart, stepX, stepY, bias, area, s[0], s[1], s[2], tint);
}

} // namespace engine
