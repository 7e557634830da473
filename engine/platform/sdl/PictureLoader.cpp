/*
 * Turns the bytes of SVG and PNG files into pictures. An SVG from LoadPicture carries its text,
 * its size and an SvgSource that rasterises whenever a size is asked for; other formats become
 * pixels at once. Declared sizes are checked before a decoder allocates, and a failed decode
 * throws std::runtime_error, which SvgSource::DecodeInto turns into false. DecodeSurface picks the
 * way that suits a picture, and SvgSource::Decode asks the current PictureCache before it
 * rasterises and stores there what it had to make.
 */
#include "engine/platform/sdl/PictureLoader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "engine/assets/AssetStore.h"
#include "engine/platform/sdl/PictureCache.h"

namespace engine {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Only `s` is lowered, so `suffix` must be given in lower case: "A.SVG" ends with ".svg".
bool EndsWith(const std::string& s, const char* suffix) {
    std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    }
    return true;
}

// SDL_image leaks the parse of an SVG without a size, and would only report
// "zero size" anyway; this catches garbage and cut files before it.
bool SvgHasSize(const std::string& bytes) {
    std::size_t open = bytes.find("<svg");
    if (open == std::string::npos) return false;
    std::size_t close = bytes.find('>', open);
    if (close == std::string::npos) return false;
    // The view stops at the first '>', so a viewBox on some inner element does not count.
    std::string_view tag(bytes.data() + open, close - open);
    auto has = [&](const char* attribute) { return tag.find(attribute) != std::string_view::npos; };
    return (has("width") && has("height")) || has("viewBox");
}

// A number at the start of an attribute value ("120", "120px", "1e5").
std::optional<double> LeadingNumber(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                                 text[end] == 'e' || text[end] == 'E' || text[end] == '+' || text[end] == '-'))
        ++end;
    if (end == 0) return std::nullopt;
    try {
        // stod takes the longest valid start, so "5em", whose run of accepted characters is "5e",
        // still gives 5.
        return std::stod(std::string(text.substr(0, end)));
    } catch (const std::exception&) {
        // A run without a number in it ("+-") or one out of range ("1e999") throws, and counts as
        // no number.
        return std::nullopt;
    }
}

// Returns what stands between the quotes, as a view into the caller's text: it must not outlive
// that text.
std::optional<std::string_view> Attribute(std::string_view tag, std::string_view name) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        // A whole attribute name, not the end of another ("stroke-width").
        if (at > 0 && !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        std::size_t eq = at + name.size();
        while (eq < tag.size() && std::isspace(static_cast<unsigned char>(tag[eq]))) ++eq;
        // Some other character here means the name was only the start of a longer one, such as
        // "widths", so the search goes on.
        if (eq >= tag.size() || tag[eq] != '=') continue;
        std::size_t quote = tag.find_first_of("\"'", eq);
        if (quote == std::string_view::npos) return std::nullopt;
        // Must be the same kind of quote as the opening one; the other kind may occur inside the
        // value.
        std::size_t close = tag.find(tag[quote], quote + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return tag.substr(quote + 1, close - quote - 1);
    }
    return std::nullopt;
}

// The opening <svg ...> element, without its closing bracket.
std::optional<std::string_view> SvgTag(const std::string& bytes) {
    std::size_t open = bytes.find("<svg");
    if (open == std::string::npos) return std::nullopt;
    std::size_t close = bytes.find('>', open);
    if (close == std::string::npos) return std::nullopt;
    return std::string_view(bytes.data() + open, close - open);
}

// The size an SVG asks to be drawn at: its width and height, else its viewBox.
std::optional<std::pair<double, double>> SvgDeclaredSize(const std::string& bytes) {
    auto found = SvgTag(bytes);
    if (!found) return std::nullopt;
    std::string_view tag = *found;
    auto width = Attribute(tag, "width");
    auto height = Attribute(tag, "height");
    // Both must yield a number, or neither is used: width="100" with height="auto" falls through
    // to the viewBox.
    if (width && height) {
        auto w = LeadingNumber(*width);
        auto h = LeadingNumber(*height);
        if (w && h) return std::pair{*w, *h};
    }
    if (auto box = Attribute(tag, "viewBox")) {
        // The four values are the left, the top, the width and the height. Commas become spaces
        // first, so "0,0,24,24" and "0 0 24 24" both give 24 x 24.
        double values[4];
        std::string text(*box);
        for (char& c : text)
            if (c == ',') c = ' ';
        if (std::sscanf(text.c_str(), "%lf %lf %lf %lf", &values[0], &values[1], &values[2], &values[3]) == 4)
            return std::pair{values[2], values[3]};
    }
    return std::nullopt;
}

// A PNG's size from its header, before anything is decoded.
std::optional<std::pair<double, double>> PngDeclaredSize(const std::string& bytes) {
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 8-byte signature is followed by the first chunk's length and type, 8 bytes more, so the
    // width lies at 16 and the height at 20, and 24 bytes are enough to read both.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), signature, 8) != 0) return std::nullopt;
    auto word = [&](std::size_t at) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        // Most significant byte first, whatever the machine's order: 00 00 02 D0 gives 720.
        return static_cast<double>((std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                   (std::uint32_t{b[2]} << 8) | b[3]);
    };
    return std::pair{word(16), word(20)};
}

void CheckSize(const std::string& path, double width, double height) {
    // Put as a negated test so that NaN, which a viewBox can yield, is refused too: every
    // comparison with it is false.
    if (!(width <= MaxPictureSide && height <= MaxPictureSide))
        throw std::runtime_error("cannot decode the picture '" + path + "': it would be " +
                                 std::to_string(static_cast<long long>(width)) + " x " +
                                 std::to_string(static_cast<long long>(height)) + " pixels, more than " +
                                 std::to_string(MaxPictureSide) + " on a side");
}

// The stream reads `bytes` in place, so the string must outlive it. The caller closes the stream.
SDL_RWops* Reader(const std::string& bytes) { return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())); }

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
    throw std::runtime_error("cannot decode the picture '" + path + "': " + why);
}

// An SVG's text, rasterised at the size each renderer asks for.
class SvgSource : public PictureSource {
public:
    // `width` and `height` are the size at scale 1, not the scaled size the Picture reports.
    SvgSource(std::string text, std::string file, int width, int height)
        : bytes(std::move(text)),
          path(std::move(file)),
          naturalWidth(width),
          naturalHeight(height) {}

    // Gives an RGBA32 surface the caller must free, or throws. It may differ slightly from the
    // size asked for, which DecodeInto evens out.
    SDL_Surface* Decode(int width, int height) const {
        if (!(width > 0 && height > 0 && width <= MaxPictureSide && height <= MaxPictureSide))
            Fail(path, "asked for " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
        // Rasterised in an earlier run: read back, the same pixels.
        PictureCache* cache = CurrentPictureCache();
        if (cache) {
            // A damaged or outdated entry also comes back as null, and costs no more than
            // rasterising again.
            if (SDL_Surface* kept = cache->Find(bytes, width, height)) return kept;
        }
        // The SVG readers leave the stream open.
        SDL_RWops* in = Reader(bytes);
        // At its own size exactly as DecodePicture rasterises it, so both give the same pixels.
        SurfacePtr loaded(width == naturalWidth && height == naturalHeight ? IMG_LoadSVG_RW(in)
                                                                           : IMG_LoadSizedSVG_RW(in, width, height));
        // Closed before the result is checked, because Fail throws and would leave the stream
        // open.
        SDL_RWclose(in);
        if (!loaded) Fail(path, IMG_GetError());
        if (loaded->w <= 0 || loaded->h <= 0) Fail(path, "it has no pixels");
        if (loaded->format->format != SDL_PIXELFORMAT_RGBA32) {
            // The conversion finishes before reset frees the surface it reads from.
            // PictureCache::Store ignores other formats, so this has to come before it.
            loaded.reset(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
            if (!loaded) Fail(path, SDL_GetError());
        }
        if (cache) cache->Store(bytes, width, height, *loaded);
        return loaded.release();
    }

    bool DecodeInto(int width, int height, std::uint8_t* pixels, int pitch) const override {
        try {
            SurfacePtr decoded(Decode(width, height));
            // Wraps the caller's memory without owning it: freeing this surface leaves `pixels`
            // alone, and the blit below writes straight into it.
            SurfacePtr out(
                SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, pitch, SDL_PIXELFORMAT_RGBA32));
            if (!out) return false;
            // Copies alpha as it is; blending would mix the picture with whatever the buffer held
            // before.
            SDL_SetSurfaceBlendMode(decoded.get(), SDL_BLENDMODE_NONE);
            if (decoded->w == width && decoded->h == height)
                return SDL_BlitSurface(decoded.get(), nullptr, out.get(), nullptr) == 0;
            // Reached when the rasterised surface is not exactly the size asked for; it is
            // stretched so that the whole buffer gets filled.
            return SDL_BlitScaled(decoded.get(), nullptr, out.get(), nullptr) == 0;
        } catch (const std::exception&) {
            return false;
        }
    }

private:
    std::string bytes;
    std::string path;
    // Decode compares the requested size with these to choose between the two SVG readers.
    int naturalWidth;
    int naturalHeight;
};

// Whether an attribute's value is a plain number of pixels ("120", "120px"):
// then it is the size the SVG reader gives too.
bool PlainPixels(std::string_view value) {
    std::size_t end = 0;
    while (end < value.size() && std::isdigit(static_cast<unsigned char>(value[end]))) ++end;
    // Five digits at most, 99999, keep std::stoi in SvgNaturalSize within range. "12.5" and "10em"
    // are refused below for what follows their digits.
    if (end == 0 || end > 5) return false;
    std::string_view rest = value.substr(end);
    return rest.empty() || rest == "px";
}

// The whole-pixel size an SVG rasterises at by itself, when its <svg>
// element says so plainly; otherwise it is decoded once to find out.
std::optional<std::pair<int, int>> SvgNaturalSize(const std::string& bytes) {
    auto found = SvgTag(bytes);
    if (!found) return std::nullopt;
    std::string_view tag = *found;
    auto width = Attribute(tag, "width");
    auto height = Attribute(tag, "height");
    if (!width || !height || !PlainPixels(*width) || !PlainPixels(*height)) return std::nullopt;
    // stoi stops at the first character that is not a digit, so "120px" gives 120.
    int w = std::stoi(std::string(*width)), h = std::stoi(std::string(*height));
    if (w <= 0 || h <= 0) return std::nullopt;
    return std::pair{w, h};
}

bool IsSvg(const std::string& bytes, const std::string& path) {
    SDL_RWops* probe = Reader(bytes);
    // The name alone is enough, so a garbled ".svg" fails with a message about SVG; the content
    // test finds an SVG under another name.
    bool svg = EndsWith(path, ".svg") || IMG_isSVG(probe);
    SDL_RWclose(probe);
    return svg;
}

} // namespace

// Decodes at once, also for SVG, into rows without padding. `svgScale` matters to SVG alone, and
// zero or less counts as 1.
std::shared_ptr<Picture> DecodePicture(const std::string& bytes, const std::string& path, float svgScale) {
    if (bytes.empty()) Fail(path, "the file is empty");
    const bool svg = IsSvg(bytes, path);

    SurfacePtr loaded;
    if (svg) {
        if (!SvgHasSize(bytes)) Fail(path, "no <svg> element with a width and height or a viewBox");
        // Checked before rasterising: the declared size is what gets allocated.
        if (auto size = SvgDeclaredSize(bytes)) {
            const double scale = svgScale > 0 ? svgScale : 1.0;
            CheckSize(path, size->first * scale, size->second * scale);
        }
        // The SVG readers leave the stream open.
        SDL_RWops* in = Reader(bytes);
        loaded.reset(IMG_LoadSVG_RW(in));
        // The first pass supplies the size to scale: 101 pixels at 0.5 are 50.5 and round to 51.
        // The lower limit of 1 keeps a thin picture from vanishing.
        if (loaded && svgScale > 0 && std::fabs(svgScale - 1) > 1e-4f) {
            int w = std::max(1, static_cast<int>(std::lround(loaded->w * svgScale)));
            int h = std::max(1, static_cast<int>(std::lround(loaded->h * svgScale)));
            // The first pass has moved the stream on, and the second must read the text from its
            // start.
            SDL_RWseek(in, 0, RW_SEEK_SET);
            loaded.reset(IMG_LoadSizedSVG_RW(in, w, h));
        }
        SDL_RWclose(in);
    } else {
        if (auto size = PngDeclaredSize(bytes)) CheckSize(path, size->first, size->second);
        // The 1 makes SDL_image close the stream, on failure too.
        loaded.reset(IMG_Load_RW(Reader(bytes), 1));
    }
    if (!loaded) Fail(path, IMG_GetError());
    if (loaded->w <= 0 || loaded->h <= 0) Fail(path, "it has no pixels");

    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) Fail(path, SDL_GetError());

    auto picture = std::make_shared<Picture>();
    picture->width = rgba->w;
    picture->height = rgba->h;
    picture->path = path;
    picture->pixels.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    if (SDL_MUSTLOCK(rgba.get())) SDL_LockSurface(rgba.get());
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
    // Surface rows may be padded up to `pitch`, while Picture holds exactly width x 4 bytes a row,
    // so they are copied one by one.
    for (int y = 0; y < rgba->h; ++y) std::memcpy(picture->pixels.data() + y * row, src + y * rgba->pitch, row);
    if (SDL_MUSTLOCK(rgba.get())) SDL_UnlockSurface(rgba.get());
    return picture;
}

// For an SVG, `pixels` stays empty and the size is worked out here. `bytes` is taken by value so
// that the text can be moved into the source.
std::shared_ptr<Picture> LoadPicture(std::string bytes, const std::string& path, float svgScale) {
    if (bytes.empty()) Fail(path, "the file is empty");
    if (!IsSvg(bytes, path)) return DecodePicture(bytes, path, svgScale);
    if (!SvgHasSize(bytes)) Fail(path, "no <svg> element with a width and height or a viewBox");
    const double scale = svgScale > 0 ? svgScale : 1.0;
    if (auto size = SvgDeclaredSize(bytes)) CheckSize(path, size->first * scale, size->second * scale);
    std::optional<std::pair<int, int>> natural = SvgNaturalSize(bytes);
    if (!natural) {
        // Units or fractions: the reader's own rounding decides, so ask it.
        auto decoded = DecodePicture(bytes, path, 1);
        natural = std::pair{decoded->width, decoded->height};
    }
    auto picture = std::make_shared<Picture>();
    picture->path = path;
    picture->width = natural->first;
    picture->height = natural->second;
    // The same tolerance as in DecodePicture, so both report the same size: 120 x 80 at 1.5
    // becomes 180 x 120.
    if (std::fabs(scale - 1) > 1e-4) {
        picture->width = std::max(1, static_cast<int>(std::lround(natural->first * scale)));
        picture->height = std::max(1, static_cast<int>(std::lround(natural->second * scale)));
    }
    // Gets the unscaled size. The move has to come last, since everything above still reads
    // `bytes`.
    picture->source = std::make_shared<SvgSource>(std::move(bytes), path, natural->first, natural->second);
    return picture;
}

// The caller frees the result. Failures throw, except that pixels too few for the picture's size
// give null.
SDL_Surface* DecodeSurface(const Picture& picture, int width, int height) {
    if (auto* svg = dynamic_cast<const SvgSource*>(picture.source.get())) return svg->Decode(width, height);
    // Some other kind of source: it writes into a surface of exactly the size asked for.
    if (picture.source) {
        SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
        if (!out) Fail(picture.path, SDL_GetError());
        if (!picture.source->DecodeInto(width, height, static_cast<std::uint8_t*>(out->pixels), out->pitch))
            Fail(picture.path, "its source did not decode");
        return out.release();
    }
    // Plain pixels are copied at the picture's own size; `width` and `height` play no part here,
    // so the caller must look at the surface's size.
    const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels.size() < row * picture.height) return nullptr;
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!out) Fail(picture.path, SDL_GetError());
    auto* dst = static_cast<std::uint8_t*>(out->pixels);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(dst + static_cast<std::size_t>(y) * out->pitch, picture.pixels.data() + y * row, row);
    return out.release();
}

bool RasterisedFromSvg(const Picture& picture) {
    // The cast of a null source gives null, so a picture made of plain pixels answers false.
    return dynamic_cast<const SvgSource*>(picture.source.get()) != nullptr;
}

void RegisterPictureLoader(AssetStore& store, float svgScale) {
    // The scale is captured by value because the loader can run after this call has returned.
    store.RegisterLoader<Picture>({".svg", ".png"}, [svgScale](const std::string& bytes, const std::string& path) {
        return LoadPicture(bytes, path, svgScale);
    });
}

} // namespace engine
