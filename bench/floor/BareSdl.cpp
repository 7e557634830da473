// The floor of the game's start-up and memory: a bare SDL program that opens
// the renderer the headless game draws with (SDL's software renderer on a
// 720x1280 surface), decodes the pictures a frame of the game shows at the
// sizes the game decodes them at (or draws them at), lays out its texts in
// the game's font, draws frames of them and writes the last one as a PNG
// the way `zavrel --headless --screenshot` does (libpng, the fastest
// compression, no row filters). Nothing of the game or its engine is linked
// in; what to draw comes from a list (bench/floor/FloorList.h) that
// zavrel_floor_list or zavrel_rain_draw wrote beforehand.
//
//   zavrel_bare_sdl --list FILE [--frames N] [--screenshot FILE]
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Returns the first candidate that can be opened, or null if none can. The result points at a
// string literal, so it stays valid and needs no freeing.
const char* FontPath() {
    for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                  "/usr/share/fonts/TTF/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"}) {
        if (std::FILE* f = std::fopen(candidate, "rb")) {
            std::fclose(f);
            return candidate;
        }
    }
    return nullptr;
}

// Returns 1 so that main can report and leave in one statement. SDL_ttf keeps its errors in SDL's
// error text too, so SDL_GetError covers both.
int Fail(const std::string& what) {
    std::fprintf(stderr, "zavrel_bare_sdl: %s: %s\n", what.c_str(), SDL_GetError());
    return 1;
}

// The length is compared first because s.size() - n would wrap round for a string shorter than the
// suffix. The match is case-sensitive: "a.SVG" does not end with ".svg".
bool EndsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// As the game writes a screenshot (engine/platform/sdl/Screenshot.cpp).
bool WritePng(SDL_Surface* target, const std::string& path) {
    // Three bytes a pixel without alpha, the layout that the 8-bit RGB header below announces.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(target, SDL_PIXELFORMAT_RGB24, 0);
    std::FILE* out = rgb ? std::fopen(path.c_str(), "wb") : nullptr;
    png_structp png = out ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Each step above runs only if the one before it succeeded, so a non-null info means the
    // surface, the file and the writer all exist.
    bool ok = info != nullptr;
    // libpng reports an error by jumping back here with a non-zero value. The first call returns 0
    // and goes on to the writing; a later failure lands in this branch and falls through to the
    // clean-up.
    if (ok && setjmp(png_jmpbuf(png))) {
        ok = false;
    } else if (ok) {
        png_init_io(png, out);
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_IHDR(png, info, static_cast<png_uint_32>(rgb->w), static_cast<png_uint_32>(rgb->h), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Rows are found by pitch, not by width * 3, since SDL may pad each row.
        for (int y = 0; y < rgb->h; ++y)
            png_write_row(png, static_cast<png_const_bytep>(rgb->pixels) + static_cast<std::ptrdiff_t>(y) * rgb->pitch);
        png_write_end(png, info);
    }
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (out && (std::fflush(out) != 0 || std::fclose(out) != 0)) ok = false;
    if (rgb) SDL_FreeSurface(rgb);
    return ok;
}

// One step of a frame. The texture is borrowed from Floor's containers and stays null for a fill;
// for pictures and texts the colour is a tint, and the default white leaves them as they are.
struct Drawn {
    enum class Kind { Picture, Fill, Text } kind = Kind::Fill;
    SDL_Texture* texture = nullptr;
    SDL_Rect to{};
    SDL_Color color{255, 255, 255, 255};
};

// Turns the list into textures once, in Read, so that Draw does no decoding or text layout. It
// owns the textures and fonts but not the renderer, and must be destroyed while the renderer and
// SDL_ttf are still alive.
class Floor {
public:
    explicit Floor(SDL_Renderer* drawingTo) : renderer(drawingTo) {}
    ~Floor() {
        // Textures are freed through the containers that own them, not through frame, where one
        // picture may appear several times.
        for (auto& [key, texture] : pictures) SDL_DestroyTexture(texture);
        for (SDL_Texture* texture : texts) SDL_DestroyTexture(texture);
        for (auto& [size, font] : fonts) TTF_CloseFont(font);
    }

    // The list's lines; an error names the first line that did not work.
    std::string Read(const std::string& path) {
        std::ifstream in(path);
        if (!in) return "cannot read " + path;
        std::string line;
        // Counts from 1 and includes blank lines, so a problem on the third line reads as path:3:
        // and then the reason.
        for (int number = 1; std::getline(in, line); ++number) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            // The first word picks the parser and the stream then stands at the first argument.
            // Each parser returns an empty string on success. A blank line is accepted, and
            // reading stops at the first problem.
            std::string problem = kind == "font"      ? Font(Rest(words))
                                  : kind == "clear"   ? Clear(words)
                                  : kind == "picture" ? Picture(words, true)
                                  : kind == "hold"    ? Picture(words, false)
                                  : kind == "fill"    ? Fill(words)
                                  : kind == "text"    ? Text(words)
                                  : kind.empty()      ? ""
                                                      : "unknown line";
            if (!problem.empty()) return path + ":" + std::to_string(number) + ": " + problem;
        }
        return {};
    }

    // Draws in list order, so later lines cover earlier ones.
    void Draw() {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, clear.r, clear.g, clear.b, clear.a);
        SDL_RenderClear(renderer);
        for (const Drawn& d : frame) {
            if (d.kind == Drawn::Kind::Fill) {
                // An opaque fill can overwrite the pixels, while one with lower alpha has to be
                // mixed with what lies beneath.
                SDL_SetRenderDrawBlendMode(renderer, d.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(renderer, d.color.r, d.color.g, d.color.b, d.color.a);
                SDL_RenderFillRect(renderer, &d.to);
                continue;
            }
            // Tint and alpha are kept on the texture, and several entries may share one, so both
            // are set before each copy.
            SDL_SetTextureColorMod(d.texture, d.color.r, d.color.g, d.color.b);
            SDL_SetTextureAlphaMod(d.texture, d.color.a);
            SDL_RenderCopy(renderer, d.texture, nullptr, &d.to);
        }
        // SDL may queue drawing commands. Flushing carries them out within this frame, so the
        // surface is complete when WritePng reads it.
        SDL_RenderFlush(renderer);
    }

private:
    // Takes the remainder of the line with its inner spaces, which is why file names and texts
    // come last. It is empty if nothing is left.
    static std::string Rest(std::istringstream& words) {
        std::string rest;
        std::getline(words >> std::ws, rest);
        return rest;
    }
    static bool Color(std::istringstream& words, SDL_Color& c) {
        // Read as int because >> into a Uint8 would take a single character: "255" would give the
        // code of '2', which is 50.
        int r, g, b, a;
        if (!(words >> r >> g >> b >> a)) return false;
        c = {static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b), static_cast<Uint8>(a)};
        return true;
    }
    static bool Rect(std::istringstream& words, SDL_Rect& r) {
        return static_cast<bool>(words >> r.x >> r.y >> r.w >> r.h);
    }

    std::string Font(const std::string& path) {
        // A path in the list wins; an empty one falls back to FontPath. Nothing is opened here, so
        // a bad path shows up at the first text line. The font line must come before the texts, as
        // fonts are cached by size alone.
        fontPath = path.empty() && FontPath() ? FontPath() : path;
        return {};
    }

    std::string Clear(std::istringstream& words) { return Color(words, clear) ? "" : "expected R G B A"; }

    // Serves both picture and hold lines. A hold line has no rectangle or colour and gets a
    // texture but no entry in frame.
    std::string Picture(std::istringstream& words, bool drawn) {
        int w = 0, h = 0;
        Drawn d;
        d.kind = Drawn::Kind::Picture;
        if (!(words >> w >> h) || (drawn && !(Rect(words, d.to) && Color(words, d.color))))
            return "expected the sizes and colour";
        const std::string file = Rest(words);
        // The size is part of the key, so one file at two sizes gives two textures, while a repeat
        // of the same file and size reuses the first.
        auto key = std::make_tuple(file, w, h);
        auto found = pictures.find(key);
        if (found == pictures.end()) {
            SDL_Surface* pixels = nullptr;
            if (EndsWith(file, ".svg")) {
                SDL_RWops* in = SDL_RWFromFile(file.c_str(), "rb");
                if (!in) return "cannot open " + file;
                // An SVG is rasterised at w by h, and this call leaves the stream open for the
                // caller to close. Other formats load at their own size, and there w and h serve
                // only as part of the key.
                pixels = IMG_LoadSizedSVG_RW(in, w, h);
                SDL_RWclose(in);
            } else {
                pixels = IMG_Load(file.c_str());
            }
            if (!pixels) return "cannot decode " + file + ": " + IMG_GetError();
            SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, pixels);
            SDL_FreeSurface(pixels);
            if (!texture) return "no texture for " + file;
            // Lets transparent pixels show what is beneath and makes the alpha set in Draw take
            // effect.
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            found = pictures.emplace(key, texture).first;
        }
        d.texture = found->second;
        if (drawn) frame.push_back(d);
        return {};
    }

    std::string Fill(std::istringstream& words) {
        Drawn d;
        // Order matters: both read from the same stream, the rectangle first. The kind is not set
        // because Fill is the default.
        if (!Rect(words, d.to) || !Color(words, d.color)) return "expected X Y W H R G B A";
        frame.push_back(d);
        return {};
    }

    std::string Text(std::istringstream& words) {
        int pixels = 0, x = 0, y = 0;
        Drawn d;
        d.kind = Drawn::Kind::Text;
        if (!(words >> pixels >> x >> y) || !Color(words, d.color)) return "expected PX X Y R G B A";
        const std::string text = Rest(words);
        // A reference into the map: a new size starts as null, and the font opened below is stored
        // through it for later texts of that size.
        TTF_Font*& font = fonts[pixels];
        if (!font) font = TTF_OpenFont(fontPath.c_str(), pixels);
        if (!font) return "cannot open the font " + fontPath;
        // Laid out in white so that the colour set in Draw gives exactly the wanted text colour.
        SDL_Surface* laid = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!laid) return "cannot lay out the text";
        d.texture = SDL_CreateTextureFromSurface(renderer, laid);
        // X and Y are the centre of the text: a width of 101 at x 360 starts at 360 - 50 = 310.
        d.to = {x - laid->w / 2, y - laid->h / 2, laid->w, laid->h};
        SDL_FreeSurface(laid);
        if (!d.texture) return "no texture for the text";
        SDL_SetTextureBlendMode(d.texture, SDL_BLENDMODE_BLEND);
        texts.push_back(d.texture);
        frame.push_back(d);
        return {};
    }

    SDL_Renderer* renderer;
    // Stands in when the list has no font line.
    std::string fontPath = FontPath() ? FontPath() : "";
    SDL_Color clear{0, 0, 0, 255};
    std::vector<Drawn> frame;
    std::map<std::tuple<std::string, int, int>, SDL_Texture*> pictures;
    std::vector<SDL_Texture*> texts;
    std::map<int, TTF_Font*> fonts;
};

} // namespace

// Returns 2 for wrong usage, 1 when a later step fails and 0 on success.
int main(int argc, char** argv) {
    long frames = 1;
    std::string screenshot, list;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            // Text that is not a number gives 0, and then no frame is drawn.
            frames = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--list") == 0 && i + 1 < argc) {
            list = argv[++i];
        } else {
            // An unknown option, or one without its value, drops a list already given, so the
            // check below prints the usage.
            list.clear();
            break;
        }
    }
    if (list.empty()) {
        std::fprintf(stderr, "usage: zavrel_bare_sdl --list FILE [--frames N] [--screenshot FILE]\n");
        return 2;
    }
    // No subsystem is started: the software renderer draws into a plain surface and needs no
    // window or display.
    if (SDL_Init(0) != 0) return Fail("SDL");
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!renderer) return Fail("renderer");
    if (TTF_Init() != 0) return Fail("SDL_ttf");
    int code = 0;
    {
        // The enclosing block ends the Floor before TTF_Quit and SDL_DestroyRenderer, which its
        // fonts and textures must not outlive.
        Floor floor(renderer);
        const std::string problem = floor.Read(list);
        if (!problem.empty()) {
            std::fprintf(stderr, "zavrel_bare_sdl: %s\n", problem.c_str());
            code = 1;
        }
        // Draws the same frame again each time; a list that failed to read skips both this and the
        // screenshot.
        for (long frame = 0; code == 0 && frame < frames; ++frame) floor.Draw();
        if (code == 0 && !screenshot.empty() && !WritePng(target, screenshot)) code = Fail("screenshot");
    }
    TTF_Quit();
    // The renderer goes before the surface it draws into.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    SDL_Quit();
    return code;
}
