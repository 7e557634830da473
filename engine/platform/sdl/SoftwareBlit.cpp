/*
 * Draws pictures, flat fills and textured triangles on the CPU into an ARGB8888 surface, and
 * stretches a picture bilinearly into another of its own layout. The blits and fills clip to the
 * caller's rectangle and the surface. Pictures then go row by row to MixRow, which hands the bulk
 * to AVX2 or SSE2 code and finishes pixel by pixel. A triangle solves its three edges for the run
 * of pixels inside each row, gathers their texels and sends them through the same MixRow.
 * RowSpans::Of records where a picture's rows are not clear, so that stretches and triangles can
 * pass over the rest. The scalar, SSE2 and AVX2 versions of a blend must stay equal to the bit,
 * since one row can use all three.
 */
#include "engine/platform/sdl/SoftwareBlit.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace engine {
namespace {

// x / 255 for 0 <= x <= 255 * 255, without a division.
inline std::uint32_t Div255(std::uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// The texel layouts a picture may have here; the target is always ARGB8888.
enum class Layout { Rgba32, Argb };

// Whatever is not ARGB8888 counts as Rgba32, so the answer means something only after Drawable has
// accepted the surface.
Layout LayoutOf(const SDL_Surface& s) {
    return s.format->format == SDL_PIXELFORMAT_ARGB8888 ? Layout::Argb : Layout::Rgba32;
}

// Both accepted layouts have four bytes per texel with the alpha on top, which Row, the vector
// loads and the clear-texel tests rely on.
bool Drawable(const SDL_Surface& src, const SDL_Surface& dst) {
    return dst.format->format == SDL_PIXELFORMAT_ARGB8888 &&
           (src.format->format == SDL_PIXELFORMAT_ARGB8888 || src.format->format == SDL_PIXELFORMAT_RGBA32);
}

// The order of the steps and every rounding are SDL's: modulate colour,
// modulate alpha, premultiply, then source plus the rest of the target.
template <Layout L, bool ColorMod, bool AlphaMod, bool Blend>
inline std::uint32_t Mix(std::uint32_t texel, std::uint32_t target, Tint tint) {
    std::uint32_t sr, sg, sb;
    if constexpr (L == Layout::Argb) {
        // Only the places of red and blue differ between the layouts; green and alpha sit in the
        // same bits in both.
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
    // The tinted alpha is the one used from here on, for the premultiplying and for the target's
    // share: a texel alpha of 128 under a tint alpha of 128 blends as 64.
    if constexpr (AlphaMod) sa = Div255(sa * tint.a);
    // A copy keeps the colour unpremultiplied and never looks at the target, which is why callers
    // may pass anything for it in this mode.
    if constexpr (!Blend) {
        return (sa << 24) | (sr << 16) | (sg << 8) | sb;
    } else {
        // Below 255 SDL premultiplies; at 255 that changes nothing.
        sr = Div255(sr * sa);
        sg = Div255(sg * sa);
        sb = Div255(sb * sa);
        // Each premultiplied channel is at most sa and each target part at most 255 - sa, so no
        // sum passes 255 and carries into the next channel. Colour 100 at alpha 128 over 200 gives
        // 50 + 99 = 149.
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
    // This case cannot fall through to the sums below: they would take a target alpha of 255 down
    // to 254, as 255 * 255 >> 8 is 254.
    if (a == 0) return target;
    const std::uint32_t sr = texel & 0xFF, sg = (texel >> 8) & 0xFF, sb = (texel >> 16) & 0xFF;
    // The shift by 256 would lose a step here too: white over black would come out as 255 * 255 >>
    // 8 = 254.
    if (a == 255) return 0xFF000000u | (sr << 16) | (sg << 8) | sb;
    // Colour 100 at alpha 128 over 200 gives (12800 + 25600) >> 8 = 150, where Mix gives 149. The
    // two are therefore not interchangeable, even for a white tint.
    auto channel = [a](std::uint32_t s, std::uint32_t d) { return (s * a + d * (256 - a)) >> 8; };
    const std::uint32_t dr = channel(sr, (target >> 16) & 0xFF), dg = channel(sg, (target >> 8) & 0xFF),
                        db = channel(sb, target & 0xFF);
    // Alpha weighs the target by 255 - a where the colours use 256 - a; MixPlainTwo needs a
    // separate sum for its alpha lanes because of it.
    const std::uint32_t da = a + (((target >> 24) * (255 - a)) >> 8);
    return (da << 24) | (dr << 16) | (dg << 8) | db;
}

#if defined(__SSE2__)
// Four pixels at a time, two to a register in 16-bit lanes (B, G, R, A as
// ARGB8888 lies in memory); the same arithmetic as Mix and MixPlain.
inline __m128i Div255x(__m128i x) {
    // The largest product, 65025, plus 1 and 254 is 65280, which still fits a 16-bit lane read as
    // unsigned. The shifts have to be the logical ones, as an arithmetic shift would take the top
    // bit for a sign.
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Spreads lane 3 of each pixel, its alpha, over that pixel's four lanes, so that one multiply can
// weigh all the channels.
inline __m128i AlphaOf(__m128i px) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// RGBA32 texels put in ARGB8888 order.
inline __m128i SwapRedBlue(__m128i px) {
    // Lanes 0 and 2 trade places while green and alpha stay, leaving blue lowest as the tint lanes
    // and the target have it.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
}

template <bool Blend>
inline __m128i MixTwo(__m128i s, __m128i d, __m128i tint) {
    // One multiply tints colour and alpha together, so the alpha spread out below is already the
    // tinted one, in the same order as in Mix.
    s = Div255x(_mm_mullo_epi16(s, tint));
    if constexpr (!Blend) {
        return s;
    } else {
        // The set intrinsics list the highest lane first, so the -1 entries mark lanes 7 and 3,
        // the alphas of the two pixels.
        const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        const __m128i a = AlphaOf(s);
        // Colour lanes times alpha; the alpha lane times 255 stays itself.
        const __m128i by =
            _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, _mm_set1_epi16(255)));
        const __m128i premultiplied = Div255x(_mm_mullo_epi16(s, by));
        return _mm_add_epi16(premultiplied, Div255x(_mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), a), d)));
    }
}

// MixPlain without branches: the sums are made for both pixels whatever their alpha, and masks
// then pick the target, the texel or the sum for each. The texel arrives with red and blue already
// swapped.
inline __m128i MixPlainTwo(__m128i s, __m128i d) {
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i a = AlphaOf(s);
    // s * a + d * (256 - a) is at most 255 * 256 = 65280, so adding the two products does not wrap
    // a 16-bit lane.
    const __m128i colour = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(256), a))), 8);
    const __m128i alpha =
        _mm_add_epi16(a, _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a)), 8));
    __m128i mixed = _mm_or_si128(_mm_andnot_si128(alphaLanes, colour), _mm_and_si128(alphaLanes, alpha));
    // Every lane of a pixel holds the same alpha here, so each mask covers a whole pixel or none
    // of it. At most one of the two is set, and where neither is, the mixed value stays.
    const __m128i none = _mm_cmpeq_epi16(a, _mm_setzero_si128());
    const __m128i full = _mm_cmpeq_epi16(a, _mm_set1_epi16(255));
    mixed = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(none, full), mixed), _mm_and_si128(none, d));
    return _mm_or_si128(mixed, _mm_and_si128(full, s));
}

// Mode: 0 tinted and blended, 1 tinted and copied, 2 SDL's plain blend.
template <Layout L, int Mode>
inline __m128i MixFour(__m128i texels, __m128i targets, __m128i tint) {
    // Interleaving with zero widens bytes to 16-bit lanes, pixels 0 and 1 in the low register and
    // 2 and 3 in the high one; the pack at the end puts them back in that order.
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

// Blue goes in the lowest lane, to match a pixel that is already in ARGB8888 order.
inline __m128i TintLanes(Tint t) { return _mm_set_epi16(t.a, t.r, t.g, t.b, t.a, t.r, t.g, t.b); }
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The same arithmetic eight pixels at a time, on processors that have AVX2
// (asked once, at the first blend): each 128-bit half works as above.
#define ZAVREL_WIDE 1
// Lets these functions use AVX2 while the rest of the file is built for the baseline processor. A
// helper called from them needs the mark as well, and code outside may enter them only after
// HasWide has said yes.
#define WIDE __attribute__((target("avx2")))

// The static is set once, even with several threads drawing, so later rows pay only for a test of
// a flag.
bool HasWide() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

WIDE inline __m256i Div255w(__m256i x) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
}

WIDE inline __m256i AlphaOfw(__m256i px) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

WIDE inline __m256i SwapRedBluew(__m256i px) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
}

// MixTwo for four pixels, two in each 128-bit half. Any change to the rounding has to be made in
// Mix, MixTwo and here together.
template <bool Blend>
WIDE inline __m256i MixTwow(__m256i s, __m256i d, __m256i tint) {
    s = Div255w(_mm256_mullo_epi16(s, tint));
    if constexpr (!Blend) {
        return s;
    } else {
        const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
        const __m256i a = AlphaOfw(s);
        const __m256i by =
            _mm256_or_si256(_mm256_andnot_si256(alphaLanes, a), _mm256_and_si256(alphaLanes, _mm256_set1_epi16(255)));
        const __m256i premultiplied = Div255w(_mm256_mullo_epi16(s, by));
        return _mm256_add_epi16(premultiplied,
                                Div255w(_mm256_mullo_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), a), d)));
    }
}

// MixPlainTwo for four pixels; the sums have the same bounds, so the lanes do not wrap here
// either.
WIDE inline __m256i MixPlainTwow(__m256i s, __m256i d) {
    const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    const __m256i a = AlphaOfw(s);
    const __m256i colour = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(256), a))),
        8);
    const __m256i alpha =
        _mm256_add_epi16(a, _mm256_srli_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a)), 8));
    __m256i mixed = _mm256_or_si256(_mm256_andnot_si256(alphaLanes, colour), _mm256_and_si256(alphaLanes, alpha));
    const __m256i none = _mm256_cmpeq_epi16(a, _mm256_setzero_si256());
    const __m256i full = _mm256_cmpeq_epi16(a, _mm256_set1_epi16(255));
    mixed = _mm256_or_si256(_mm256_andnot_si256(_mm256_or_si256(none, full), mixed), _mm256_and_si256(none, d));
    return _mm256_or_si256(mixed, _mm256_and_si256(full, s));
}

template <Layout L, int Mode>
WIDE inline __m256i MixEight(__m256i texels, __m256i targets, __m256i tint) {
    // Unpacking works inside each 128-bit half, so the low register gets pixels 0, 1, 4 and 5 and
    // the high one 2, 3, 6 and 7. The pack works by halves as well and restores the order, so no
    // lanes need to cross over.
    const __m256i zero = _mm256_setzero_si256();
    __m256i sLo = _mm256_unpacklo_epi8(texels, zero), sHi = _mm256_unpackhi_epi8(texels, zero);
    if constexpr (L == Layout::Rgba32) {
        sLo = SwapRedBluew(sLo);
        sHi = SwapRedBluew(sHi);
    }
    const __m256i dLo = _mm256_unpacklo_epi8(targets, zero), dHi = _mm256_unpackhi_epi8(targets, zero);
    if constexpr (Mode == 2) return _mm256_packus_epi16(MixPlainTwow(sLo, dLo), MixPlainTwow(sHi, dHi));
    else return _mm256_packus_epi16(MixTwow<Mode == 0>(sLo, dLo, tint), MixTwow<Mode == 0>(sHi, dHi, tint));
}

// As MixRow's loop, eight at a time; how many pixels it did.
template <Layout L, int Mode>
WIDE int MixRowWide(const std::uint32_t* in, std::uint32_t* out, int count, Tint tint) {
    const __m256i lanes = _mm256_set_epi16(tint.a, tint.r, tint.g, tint.b, tint.a, tint.r, tint.g, tint.b, tint.a,
                                           tint.r, tint.g, tint.b, tint.a, tint.r, tint.g, tint.b);
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    // Only whole groups of eight are done, so nothing past the row is read or written. A row of 13
    // returns 8 and leaves 5 to the caller.
    for (; i + 8 <= count; i += 8) {
        const __m256i texels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        if constexpr (Mode != 1) {
            const __m256i alpha = _mm256_and_si256(texels, alphaBytes);
            // The mask is -1 only when all 32 bytes compare equal, that is when all eight texels
            // are clear; the target is then not even loaded.
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, _mm256_setzero_si256())) == -1) continue;
            if (tint.a == 255 && _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaBytes)) == -1) {
                // The copy still multiplies by the tint, in mode 2 as well, although that blend
                // otherwise ignores it. A mode 2 row must therefore come with a tint that changes
                // nothing. The second argument only fills the target's place and is not used.
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), MixEight<L, 1>(texels, texels, lanes));
                continue;
            }
        }
        const __m256i targets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), MixEight<L, Mode>(texels, targets, lanes));
    }
    return i;
}

// FillBlended's row, eight at a time; how many pixels it did.
WIDE int FillRowWide(std::uint32_t* out, int count, __m128i premultiplied, std::uint32_t rest) {
    // The two premultiplied pixels are repeated in both halves, so the low and high unpacked
    // targets can add the same register.
    const __m256i add = _mm256_broadcastsi128_si256(premultiplied);
    const __m256i restLanes = _mm256_set1_epi16(static_cast<short>(rest));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
        const __m256i lo = _mm256_add_epi16(add, Div255w(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), restLanes)));
        const __m256i hi = _mm256_add_epi16(add, Div255w(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), restLanes)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}
#undef WIDE
#endif

// Rectangles that do not meet give a width or height of 0, not a negative one: x from 0 to 10
// against 20 to 25 gives x0 = 20, x1 = 10 and so w = 0. The corner then means nothing, and callers
// stop on the empty size.
PixelRect Intersect(PixelRect a, PixelRect b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The pitch is in bytes and may exceed the width times four, so the step is taken on a byte
// pointer, in ptrdiff_t so that a tall surface does not overflow int. The pixels must be reachable
// without locking, as nothing is locked here.
const std::uint32_t* Row(const SDL_Surface& s, int y) {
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
    // The three loops share i, each going on where the one before stopped. With AVX2 a row of 23
    // goes as 16, then 4, then 3 single pixels.
    int i = 0;
#if defined(ZAVREL_WIDE)
    if (count >= 8 && HasWide()) i = MixRowWide<L, Mode>(in, out, count, tint);
#endif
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
        // MixPlain reads its texel as RGBA32 whatever L is, so mode 2 may be used only with
        // Layout::Rgba32.
        if constexpr (Mode == 2) out[i] = MixPlain(in[i], out[i]);
        else out[i] = Mix<L, true, true, Mode == 0>(in[i], out[i], tint);
    }
}

template <Layout L, int Mode>
void MixRows(const SDL_Surface& src, SDL_Surface& dst, PixelRect area, int srcX, int srcY, Tint tint) {
    // `area` must already be clipped to the target, and (srcX, srcY) is the texel for its top left
    // pixel; no bounds are checked from here down.
    for (int row = 0; row < area.h; ++row)
        MixRow<L, Mode>(Row(src, srcY + row) + srcX, Row(dst, area.y + row) + area.x, area.w, tint);
}

// Edge functions in half pixels: twice the signed area of (a, b, c).
inline long long Cross(PixelPoint a, PixelPoint b, long long cx, long long cy) {
    // With y running down, the result is positive when a, b, c turn clockwise on the screen:
    // (0,0), (2,0), (2,2) gives 4. BlitTriangle reads the winding from this sign.
    return static_cast<long long>(b.x - a.x) * (cy - a.y) - static_cast<long long>(b.y - a.y) * (cx - a.x);
}

// Whether the edge a -> b is a top or a left edge, which own the pixel
// centres lying exactly on them.
bool TopLeft(PixelPoint a, PixelPoint b, bool clockwise) {
    // Going clockwise, a top edge runs right and a left edge runs up; the other way round, both
    // are reversed. Two triangles sharing an edge thus give its pixels to exactly one of them.
    // Without the rule a translucent picture cut into triangles would show a seam, blended twice
    // or not at all.
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

// C++ division rounds toward zero, which would be one too high for negative values: -7 / 2 is -3,
// while the floor is -4.
long long FloorDiv(long long n, long long d) { // d > 0
    long long q = n / d;
    if ((n % d) != 0 && n < 0) --q;
    return q;
}
long long CeilDiv(long long n, long long d) { return -FloorDiv(-n, d); }

// n / d stepped by `step` exactly, for n >= 0 wherever it is read.
struct Stepper {
    long long q = 0, r = 0, dq = 0, dr = 0, d = 1;
    // Keeps r and dr in [0, d), also for a negative step because the division floors, so Next
    // needs at most one carry. Starting at 7 with step 5 and divisor 3, q = 2 and r = 1; one step
    // gives r = 3, which carries to q = 4, just as 12 / 3.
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

// The pixels x of [lo, hi] where n + (x - lo) * step, divided by `d`, lands
// in [low, high] once clamped to [0, last]: the ends of the texture run on.
void Narrow(long long n, long long step, long long d, long long low, long long high, long long last, long long& lo,
            long long& hi) {
    // `n` belongs to the lo passed in, so that start is kept: the first bound may already have
    // moved lo when the second is solved.
    const long long from = lo;
    // n + (x - from) * step >= bound
    auto atLeast = [&](long long bound) {
        // Solved for x with the rounding that keeps only pixels meeting the bound. A negative step
        // turns the inequality round and moves the other end; a zero step leaves the run whole or
        // empties it.
        if (step > 0) lo = std::max(lo, from + CeilDiv(bound - n, step));
        else if (step < 0) hi = std::min(hi, from + FloorDiv(n - bound, -step));
        else if (n < bound) hi = lo - 1;
    };
    // n + (x - from) * step <= bound
    auto atMost = [&](long long bound) {
        if (step > 0) hi = std::min(hi, from + FloorDiv(bound - n, step));
        else if (step < 0) lo = std::max(lo, from + CeilDiv(n - bound, -step));
        else if (n > bound) hi = lo - 1;
    };
    // Clamping makes a bound at the texture's edge hold for every value, so it is skipped.
    // Otherwise, with n = 5, step 3, d = 10, low 2 and high 4, the value must lie in 20 to 49,
    // which keeps the pixels 5 to 14 past lo.
    if (low > 0) atLeast(low * d);
    if (high < last) atMost((high + 1) * d - 1);
}

template <Layout L>
void TriangleRows(const SDL_Surface& src, SDL_Surface& dst, PixelRect box, const long long (&rowStart)[3],
                  const long long (&stepX)[3], const long long (&stepY)[3], const int (&bias)[3], long long area,
                  PixelPoint s0, PixelPoint s1, PixelPoint s2, Tint tint, const RowSpans* spans) {
    // The edge values are the corners' weights and add up to `area`, so the third is area - w0 -
    // w1. Putting that in leaves the texel as (w0 * (s0 - s2) + w1 * (s1 - s2) + s2 * area) /
    // area, and only two weights need stepping.
    const long long u0 = s0.x - s2.x, u1 = s1.x - s2.x, v0 = s0.y - s2.y, v1 = s1.y - s2.y;
    const long long uBase = static_cast<long long>(s2.x) * area, vBase = static_cast<long long>(s2.y) * area;
    const long long uStep = stepX[0] * u0 + stepX[1] * u1, vStep = stepX[0] * v0 + stepX[1] * v1;
    const auto* texels = static_cast<const std::uint8_t*>(src.pixels);
    const long long lastX = src.w - 1, lastY = src.h - 1;
    // Texels from all over the picture are lined up here, so that MixRow can blend them in its
    // wide groups.
    std::uint32_t gathered[64];
    long long w[3] = {rowStart[0], rowStart[1], rowStart[2]};
    // `w` is the edge values at the box's left column. They advance in the loop header so that the
    // rows skipped by `continue` still move them on.
    for (int y = 0; y < box.h; ++y, w[0] += stepY[0], w[1] += stepY[1], w[2] += stepY[2]) {
        // The pixels of this row inside all three edges.
        long long lo = 0, hi = box.w - 1;
        for (int e = 0; e < 3 && lo <= hi; ++e) {
            // A pixel is inside when w + x * stepX + bias >= 0. With w = -5, step 2 and bias 0,
            // need is 5 and the first pixel is 3, where the edge value is 1. Solving for the ends
            // saves testing each pixel of the box.
            const long long need = -bias[e] - w[e]; // x * stepX >= need
            if (stepX[e] > 0) lo = std::max(lo, CeilDiv(need, stepX[e]));
            else if (stepX[e] < 0) hi = std::min(hi, FloorDiv(-need, -stepX[e]));
            else if (need > 0) hi = -1;
        }
        if (lo > hi) continue;
        if (spans) {
            // The texel rows this row of pixels crosses, and where in them
            // anything shows: pixels elsewhere would blend clear texels.
            auto texel = [&](long long x, long long t0, long long t1, long long base, long long last) {
                const long long n = (w[0] + x * stepX[0]) * t0 + (w[1] + x * stepX[1]) * t1 + base;
                return std::clamp(FloorDiv(n, area), 0LL, last);
            };
            // The texel row changes steadily along a row of pixels, so its two ends bound all the
            // rows in between.
            const long long va = texel(lo, v0, v1, vBase, lastY), vb = texel(hi, v0, v1, vBase, lastY);
            long long first = src.w, end = 0;
            for (long long r = std::min(va, vb); r <= std::max(va, vb); ++r) {
                const std::size_t row = static_cast<std::size_t>(r);
                // An empty row holds first equal to end, at the picture's right side; counting it
                // would widen the range for nothing.
                if (spans->first[row] >= spans->end[row]) continue;
                first = std::min<long long>(first, spans->first[row]);
                end = std::max<long long>(end, spans->end[row]);
            }
            if (first >= end) continue;
            const long long n = (w[0] + lo * stepX[0]) * u0 + (w[1] + lo * stepX[1]) * u1 + uBase;
            // The range covers the spans of all the crossed rows together, so it may keep some
            // clear texels but never drops one that shows. Narrow takes both ends as included,
            // hence end - 1.
            Narrow(n, uStep, area, first, end - 1, lastX, lo, hi);
            if (lo > hi) continue;
        }
        // lo may have moved in from the box's edge, so the weights are taken anew at the first
        // pixel really drawn.
        const long long w0 = w[0] + lo * stepX[0], w1 = w[1] + lo * stepX[1];
        Stepper u, v;
        u.Start(w0 * u0 + w1 * u1 + uBase, uStep, area);
        v.Start(w0 * v0 + w1 * v1 + vBase, vStep, area);
        std::uint32_t* out = Row(dst, box.y + y) + box.x + lo;
        for (long long left = hi - lo + 1; left > 0;) {
            const int count = static_cast<int>(std::min<long long>(left, 64));
            for (int i = 0; i < count; ++i, u.Next(), v.Next()) {
                // The clamp keeps the read inside the picture when the caller's source corners lie
                // beyond it; the edge texels then repeat.
                const long long tx = std::clamp(u.q, 0LL, lastX), ty = std::clamp(v.q, 0LL, lastY);
                gathered[i] = *reinterpret_cast<const std::uint32_t*>(texels + ty * src.pitch + tx * 4);
            }
            // Triangles blend by mode 0 even under a white tint, unlike an upright blit, which
            // then switches to the plain arithmetic.
            MixRow<L, 0>(gathered, out, count, tint);
            out += count;
            left -= count;
        }
    }
}

} // namespace

// Draws `src` unscaled with its top left at (x, y), which may lie outside the target. Surfaces in
// other formats and empty overlaps draw nothing, without a report to the caller.
void BlitTinted(const SDL_Surface& src, SDL_Surface& dst, int x, int y, const PixelRect& clip, Tint tint, bool blend) {
    if (!Drawable(src, dst)) return;
    PixelRect area = Intersect(Intersect({x, y, src.w, src.h}, clip), {0, 0, dst.w, dst.h});
    if (area.w <= 0 || area.h <= 0) return;
    // What was clipped off the left and top is skipped in the picture too: at x = -3 the first
    // texel drawn is column 3.
    const int srcX = area.x - x, srcY = area.y - y;
    // Without a tint SDL blends by other arithmetic, a shade apart.
    if (tint.IsWhite() && blend) {
        if (LayoutOf(src) == Layout::Rgba32) {
            MixRows<Layout::Rgba32, 2>(src, dst, area, srcX, srcY, Tint{});
        } else {
            // Plain blends of ARGB8888 are left to SDL itself, as MixPlain only reads RGBA32. The
            // surface's own blend mode decides what SDL does, so it is set for the call and put
            // back afterwards; in SDL_BLENDMODE_NONE clear texels would overwrite the target.
            SDL_Rect from{srcX, srcY, area.w, area.h}, to{area.x, area.y, area.w, area.h};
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

// Always the plain blend, with no tint, and for RGBA32 pictures only; an ARGB8888 one draws
// nothing.
void BlitBlended(const SDL_Surface& src, SDL_Surface& dst, int x, int y, const PixelRect& clip) {
    if (!Drawable(src, dst) || LayoutOf(src) != Layout::Rgba32) return;
    PixelRect area = Intersect(Intersect({x, y, src.w, src.h}, clip), {0, 0, dst.w, dst.h});
    if (area.w <= 0 || area.h <= 0) return;
    MixRows<Layout::Rgba32, 2>(src, dst, area, area.x - x, area.y - y, Tint{});
}

// Lays one colour over the part of `rect` inside the clip and the surface. A tint alpha of 0
// leaves the pixels as they were, and 255 replaces them, since `rest` is then 0.
void FillBlended(SDL_Surface& dst, const PixelRect& rect, const PixelRect& clip, Tint tint) {
    if (dst.format->format != SDL_PIXELFORMAT_ARGB8888) return;
    PixelRect area = Intersect(Intersect(rect, clip), {0, 0, dst.w, dst.h});
    if (area.w <= 0 || area.h <= 0) return;
    // A white opaque texel under the tint, as Mix takes it: the colour and
    // alpha are the tint's own, the colour premultiplied once for the whole
    // rectangle, so each pixel is only the rest of the target added.
    const std::uint32_t sa = tint.a, rest = 255 - sa;
    // Red 200 at alpha 128 becomes 100 with rest 127, so a target red of 50 ends as 100 + 24 =
    // 124.
    const std::uint32_t pr = Div255(tint.r * sa), pg = Div255(tint.g * sa), pb = Div255(tint.b * sa);
#if defined(__SSE2__)
    const __m128i premultiplied =
        _mm_set_epi16(static_cast<short>(sa), static_cast<short>(pr), static_cast<short>(pg), static_cast<short>(pb),
                      static_cast<short>(sa), static_cast<short>(pr), static_cast<short>(pg), static_cast<short>(pb));
    const __m128i restLanes = _mm_set1_epi16(static_cast<short>(rest));
#endif
    for (int row = 0; row < area.h; ++row) {
        std::uint32_t* out = Row(dst, area.y + row) + area.x;
        // As in MixRow, the wide loop, the loop of four and the single pixels continue from one
        // counter and must round alike.
        int i = 0;
#if defined(ZAVREL_WIDE)
        if (area.w >= 8 && HasWide()) i = FillRowWide(out, area.w, premultiplied, rest);
#endif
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
            out[i] = ((sa + Div255(rest * (t >> 24))) << 24) | ((pr + Div255(rest * ((t >> 16) & 0xFF))) << 16) |
                     ((pg + Div255(rest * ((t >> 8) & 0xFF))) << 8) | (pb + Div255(rest * (t & 0xFF)));
        }
    }
}

namespace {

// SDL's linear stretch: positions in 16.16 fixed point, weights of 7 bits.
constexpr int StretchPrecision = 7;
constexpr int StretchOne = 1 << StretchPrecision;

// Where the stretch along one side starts and steps, and how many pixels at
// each end sit before the first texel centre or past the last pair.
struct StretchAxis {
    // Positions are 16.16 texels. Stretching 4 to 8 gives a step of 0.5 and a start of -0.25, so
    // the pixels fall at -0.25, 0.25 and so on up to 3.25. The first lies before texel 0 and the
    // last has no right neighbour, which makes both pads 1.
    long long start = 0;
    int step = 0, leftPad = 0, rightPad = 0;
    StretchAxis(int from, int to) {
        // The shift is done unsigned and needs `from` to fit 16 bits, and `to` must not be 0;
        // StretchLinear checks both before building an axis.
        step = static_cast<int>((static_cast<std::uint32_t>(from) << 16) / static_cast<std::uint32_t>(to));
        // The first pixel's centre, rounded as SDL rounds it, back to its origin.
        start = ((static_cast<long long>(step) * 0x8000 + 0x8000) >> 16) - 0x8000;
        long long at = start;
        for (int i = 0; i < to; ++i, at += step) {
            if (at < 0) ++leftPad;
            else if ((at >> 16) > from - 2) ++rightPad;
        }
    }
};

inline int Fraction(long long at) { return static_cast<int>((at >> (16 - StretchPrecision)) & (StretchOne - 1)); }

// The texels x and x + 1 of two rows, weighted vertically by `below` (of
// 128) and then across by `across`: SDL's sums, one shift at the end.
inline std::uint32_t Interpolate(const std::uint32_t* top, const std::uint32_t* bottom, int x, int across, int below) {
#if defined(__SSE2__)
    // As SDL does it: both texels' channels in 16-bit lanes, the vertical
    // sums, then the two pixels' sums paired and added across.
    const __m128i zero = _mm_setzero_si128();
    // Loads eight bytes, the texels x and x + 1, so x may be at most the width minus 2.
    const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + x)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + x)), zero);
    // The vertical sums reach at most 255 * 128 = 32640, which fits the signed 16-bit lanes that
    // the multiply-and-add below takes.
    const __m128i vertical = _mm_add_epi16(_mm_mullo_epi16(a, _mm_set1_epi16(static_cast<short>(StretchOne - below))),
                                           _mm_mullo_epi16(b, _mm_set1_epi16(static_cast<short>(below))));
    const __m128i weights = _mm_set_epi16(static_cast<short>(across), static_cast<short>(StretchOne - across),
                                          static_cast<short>(across), static_cast<short>(StretchOne - across),
                                          static_cast<short>(across), static_cast<short>(StretchOne - across),
                                          static_cast<short>(across), static_cast<short>(StretchOne - across));
    // Puts each channel of texel x beside the same channel of x + 1, so that one multiply-and-add
    // weighs the pair by 128 - across and across.
    const __m128i paired = _mm_unpackhi_epi16(_mm_unpacklo_epi64(vertical, vertical), vertical);
    const __m128i sums = _mm_srli_epi32(_mm_madd_epi16(paired, weights), 2 * StretchPrecision);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sums, sums), zero);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
#else
    const int above = StretchOne - below, left = StretchOne - across;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int v0 =
            static_cast<int>((top[x] >> shift) & 0xFF) * above + static_cast<int>((bottom[x] >> shift) & 0xFF) * below;
        const int v1 = static_cast<int>((top[x + 1] >> shift) & 0xFF) * above +
                       static_cast<int>((bottom[x + 1] >> shift) & 0xFF) * below;
        // Both weights add up to 128, so shifting by 14 bits brings the sum back to 0 to 255,
        // rounded down. Columns of 16000 and 0 with across 64 give 1024000 >> 14 = 62.
        out |= static_cast<std::uint32_t>((v0 * left + v1 * across) >> (2 * StretchPrecision)) << shift;
    }
    return out;
#endif
}

} // namespace

// Fills all of `dst` from all of `src`, or returns false before writing anything, so the caller
// can still stretch another way. `spans` only saves work on clear texels and may be null.
bool StretchLinear(const SDL_Surface& src, SDL_Surface& dst, const RowSpans* spans) {
    // Interpolation reads pairs of texels, so the source needs two each way. Sides are held to 16
    // bits for the fixed-point step, and surfaces that need locking are refused because the rows
    // are read and written directly.
    if (src.format->format != dst.format->format ||
        (src.format->format != SDL_PIXELFORMAT_RGBA32 && src.format->format != SDL_PIXELFORMAT_ARGB8888) || src.w < 2 ||
        src.h < 2 || dst.w <= 0 || dst.h <= 0 || src.w > 0xFFFF || src.h > 0xFFFF || dst.w > 0xFFFF || dst.h > 0xFFFF ||
        SDL_MUSTLOCK(&src) || SDL_MUSTLOCK(&dst))
        return false;
    if (spans && (spans->first.size() != static_cast<std::size_t>(src.h) || spans->end.size() != spans->first.size()))
        spans = nullptr;
    const StretchAxis across(src.w, dst.w), down(src.h, dst.h);
    // Each column's left texel and its weight; the texels only grow along a row.
    thread_local std::vector<int> texels, weights;
    // The tables are kept per thread and only resized, so repeated stretches seldom allocate and
    // threads do not share them.
    texels.resize(static_cast<std::size_t>(dst.w));
    weights.resize(static_cast<std::size_t>(dst.w));
    long long atX = across.start;
    for (int x = 0; x < dst.w; ++x, atX += across.step) {
        const std::size_t i = static_cast<std::size_t>(x);
        // The right pad takes the last pair with all the weight on its second texel. This gives
        // the last texel alone while x + 1 stays inside the row.
        if (x < across.leftPad) texels[i] = 0, weights[i] = 0;
        else if (x >= dst.w - across.rightPad) texels[i] = src.w - 2, weights[i] = StretchOne;
        else texels[i] = static_cast<int>(atX >> 16), weights[i] = Fraction(atX);
    }
    long long atY = down.start;
    for (int y = 0; y < dst.h; ++y, atY += down.step) {
        // Rows above the first texel centre or past the last pair repeat the edge row: both
        // pointers name it, and `below` is 0, so row + 1 is never read there.
        const bool padded = y < down.leftPad || y > dst.h - 1 - down.rightPad;
        const int row = padded ? (y < down.leftPad ? 0 : src.h - 1) : static_cast<int>(atY >> 16);
        const int below = padded ? 0 : Fraction(atY);
        const std::uint32_t* top = Row(src, row);
        const std::uint32_t* bottom = padded ? top : Row(src, row + 1);
        std::uint32_t* out = Row(dst, y);
        // The columns whose texels x or x + 1 hold anything in either row.
        int from = 0, to = dst.w;
        if (spans) {
            const std::size_t a = static_cast<std::size_t>(row), b = static_cast<std::size_t>(padded ? row : row + 1);
            const bool emptyA = spans->first[a] >= spans->end[a], emptyB = spans->first[b] >= spans->end[b];
            // One is taken off because a column whose left texel is first - 1 still reads `first`
            // as its right one: spans of 10 to 20 keep the left texels 9 to 19. An empty row gives
            // src.w and 0, which do not affect the other row's ends.
            const int first = std::min(emptyA ? src.w : spans->first[a], emptyB ? src.w : spans->first[b]) - 1;
            const int end = std::max(emptyA ? 0 : spans->end[a], emptyB ? 0 : spans->end[b]);
            // The search works because `texels` never decreases along the row. If both rows are
            // empty, `from` comes out as dst.w and the whole row is cleared.
            from = static_cast<int>(std::lower_bound(texels.begin(), texels.end(), first) - texels.begin());
            to = first >= end ? from
                              : static_cast<int>(std::lower_bound(texels.begin(), texels.end(), end) - texels.begin());
            // The clear columns are written, not skipped, as `dst` may still hold the pixels of an
            // earlier stretch.
            std::fill(out, out + from, 0u);
            std::fill(out + to, out + dst.w, 0u);
        }
        for (int x = from; x < to; ++x)
            out[x] = Interpolate(top, bottom, texels[static_cast<std::size_t>(x)], weights[static_cast<std::size_t>(x)],
                                 below);
    }
    return true;
}

// Takes each row from its first texel with any alpha to just past its last. Alphas 0, 0, 9, 0, 5,
// 0 give first 2 and end 5, so a gap in the middle counts as showing. The result goes stale when
// the picture's pixels change.
RowSpans RowSpans::Of(const SDL_Surface& src) {
    RowSpans spans;
    spans.first.assign(static_cast<std::size_t>(std::max(src.h, 0)), 0);
    spans.end.assign(static_cast<std::size_t>(std::max(src.h, 0)), 0);
    for (int y = 0; y < src.h; ++y) {
        // The alpha is the top byte in both layouts.
        const std::uint32_t* row = Row(src, y);
        // In a clear row `first` runs up to src.w and meets `end`; first >= end is how the readers
        // recognise an empty row.
        int first = 0, end = src.w;
        while (first < end && (row[first] >> 24) == 0) ++first;
        while (end > first && (row[end - 1] >> 24) == 0) --end;
        spans.first[static_cast<std::size_t>(y)] = first;
        spans.end[static_cast<std::size_t>(y)] = end;
    }
    return spans;
}

// Draws the triangle of `src` between srcCorners onto dstCorners, in either winding, each pixel
// taking the one texel under its centre without smoothing. Pixels outside `clip` or the target are
// left alone.
void BlitTriangle(const SDL_Surface& src, const PixelPoint (&srcCorners)[3], SDL_Surface& dst,
                  const PixelPoint (&dstCorners)[3], const PixelRect& clip, Tint tint, const RowSpans* spans) {
    if (!Drawable(src, dst) || src.w <= 0 || src.h <= 0) return;
    // Corners in half pixels, so pixel centres fall on whole numbers.
    PixelPoint d[3];
    for (int i = 0; i < 3; ++i) d[i] = {dstCorners[i].x * 2, dstCorners[i].y * 2};
    long long area = Cross(d[0], d[1], d[2].x, d[2].y);
    // Corners on one line cover no pixel, and the area is the divisor for every texel position
    // further on.
    if (area == 0) return;

    const int minX = std::min({d[0].x, d[1].x, d[2].x}), maxX = std::max({d[0].x, d[1].x, d[2].x});
    const int minY = std::min({d[0].y, d[1].y, d[2].y}), maxY = std::max({d[0].y, d[1].y, d[2].y});
    // The corners were doubled, so the halving is exact and the box is in whole pixels again.
    PixelRect box{minX >> 1, minY >> 1, (maxX - minX) >> 1, (maxY - minY) >> 1};
    box = Intersect(Intersect(box, {0, 0, dst.w, dst.h}), clip);
    if (box.w <= 0 || box.h <= 0) return;

    // The far texel edge is not a texel: corners on it sample the last one.
    PixelPoint s[3] = {srcCorners[0], srcCorners[1], srcCorners[2]};
    // The extremes are taken before any corner moves. For a picture 64 wide, corners at 0 and 64
    // become 0 and 63; when all three share an x or a y, that coordinate stays as it is.
    const int sMinX = std::min({s[0].x, s[1].x, s[2].x}), sMaxX = std::max({s[0].x, s[1].x, s[2].x});
    const int sMinY = std::min({s[0].y, s[1].y, s[2].y}), sMaxY = std::max({s[0].y, s[1].y, s[2].y});
    for (PixelPoint& p : s) {
        if (sMaxX > sMinX && p.x == sMaxX) --p.x;
        if (sMaxY > sMinY && p.y == sMaxY) --p.y;
    }

    const bool clockwise = area > 0;
    area = std::llabs(area);
    // One pixel is two half pixels, hence the factor 2. Each entry is the change of the matching
    // Cross in rowStart for one pixel to the right, and stepY the same for one pixel down.
    long long stepX[3] = {2LL * (d[1].y - d[2].y), 2LL * (d[2].y - d[0].y), 2LL * (d[0].y - d[1].y)};
    long long stepY[3] = {2LL * (d[2].x - d[1].x), 2LL * (d[0].x - d[2].x), 2LL * (d[1].x - d[0].x)};
    // The centre of the box's first pixel in half pixels: pixel 3 has its centre at 3.5, which is
    // 7.
    const long long px = 2LL * box.x + 1, py = 2LL * box.y + 1;
    // Entry i is the edge opposite corner i, so it doubles as that corner's weight. TriangleRows
    // counts on this order when it pairs the weights with s0 and s1.
    long long rowStart[3] = {Cross(d[1], d[2], px, py), Cross(d[2], d[0], px, py), Cross(d[0], d[1], px, py)};
    // Turning the signs makes the inside positive for both windings, and with the absolute area
    // the divisor is positive too, as FloorDiv requires.
    if (!clockwise) {
        for (int e = 0; e < 3; ++e) {
            stepX[e] = -stepX[e];
            stepY[e] = -stepY[e];
            rowStart[e] = -rowStart[e];
        }
    }
    // The edge values are whole numbers, so a bias of -1 turns "at least 0" into "above 0":
    // centres exactly on an edge that is neither top nor left are left to the neighbour.
    const int bias[3] = {TopLeft(d[1], d[2], clockwise) ? 0 : -1, TopLeft(d[2], d[0], clockwise) ? 0 : -1,
                         TopLeft(d[0], d[1], clockwise) ? 0 : -1};

    // Spans of another picture would hide what shows.
    if (spans && (spans->first.size() != static_cast<std::size_t>(src.h) || spans->end.size() != spans->first.size()))
        spans = nullptr;
    if (LayoutOf(src) == Layout::Argb)
        TriangleRows<Layout::Argb>(src, dst, box, rowStart, stepX, stepY, bias, area, s[0], s[1], s[2], tint, spans);
    else TriangleRows<Layout::Rgba32>(src, dst, box, rowStart, stepX, stepY, bias, area, s[0], s[1], s[2], tint, spans);
}

} // namespace engine
