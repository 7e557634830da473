// Renders the game's SVG pictures through SDL2_image (the same nanosvg path the
// game uses) so the art can be checked by eye without starting the game.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Hands back a new surface that the caller must free, or null once the reason is on stderr. Sheet
// counts a null as a failure and Single stops on it. The conversion gives the picture the same
// ARGB8888 layout as Canvas, and the raw surface is freed as soon as the copy exists.
SDL_Surface* Load(const fs::path& file) {
    SDL_Surface* raw = IMG_Load(file.string().c_str());
    if (!raw) {
        std::fprintf(stderr, "cannot load %s: %s\n", file.string().c_str(), IMG_GetError());
        return nullptr;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    // With blending on, transparent parts of a picture let the canvas show through in Put instead
    // of overwriting it.
    SDL_SetSurfaceBlendMode(argb, SDL_BLENDMODE_BLEND);
    return argb;
}

SDL_Surface* Canvas(int w, int h, Uint8 grey) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, grey, grey, grey, 255));
    return s;
}

// Blits `pic` centred at (cx, cy) in canvas pixels (y down), scaled by `scale`.
void Put(SDL_Surface* dst, SDL_Surface* pic, int cx, int cy, float scale = 1) {
    // Lets Mockup pass on the result of a failed Load: that picture is left out and the rest are
    // still drawn.
    if (!pic) return;
    // Sizes truncate to whole pixels: a width of 101 at scale 0.6 becomes 60, so the left edge
    // lands at cx - 30.
    SDL_Rect r{0, 0, static_cast<int>(pic->w * scale), static_cast<int>(pic->h * scale)};
    r.x = cx - r.w / 2;
    r.y = cy - r.h / 2;
    if (scale == 1) SDL_BlitSurface(pic, nullptr, dst, &r);
    else SDL_BlitScaled(pic, nullptr, dst, &r);
}

int Sheet(const fs::path& dir, const fs::path& out, int cell) {
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".svg") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps each picture's cell and printed index stable
    // between runs.
    std::sort(files.begin(), files.end());
    // At least one column, so the row division below never divides by zero in an empty directory.
    // Ten files give 8 columns and (10 + 7) / 8 = 2 rows.
    const int cols = std::max(1, std::min(8, static_cast<int>(files.size())));
    const int rows = (static_cast<int>(files.size()) + cols - 1) / cols;
    SDL_Surface* sheet = Canvas(cols * cell, rows * cell, 128);
    int failed = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        SDL_Surface* pic = Load(files[i]);
        if (!pic) {
            ++failed;
            // The index still advances, so a failed picture leaves its cell empty and the others
            // keep their places.
            continue;
        }
        // Shrinks but never enlarges, leaving about 4 pixels free on each side. In a 200 cell, a
        // 384x192 picture gets 192 / 384 = 0.5 and is drawn at 96x48 around the centre in each
        // direction, that is 192x96.
        float scale = std::min(1.0f, (cell - 8) / static_cast<float>(std::max(pic->w, pic->h)));
        int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
        // A darker cell edge shows where one picture ends.
        SDL_Rect frame{col * cell, row * cell, cell, 1};
        SDL_FillRect(sheet, &frame, SDL_MapRGBA(sheet->format, 100, 100, 100, 255));
        frame = {col * cell, row * cell, 1, cell};
        SDL_FillRect(sheet, &frame, SDL_MapRGBA(sheet->format, 100, 100, 100, 255));
        Put(sheet, pic, col * cell + cell / 2, row * cell + cell / 2, scale);
        // Prints the size before scaling, so it has to come before the surface is freed.
        std::printf("%2zu %-22s %dx%d\n", i, files[i].filename().string().c_str(), pic->w, pic->h);
        SDL_FreeSurface(pic);
    }
    IMG_SavePNG(sheet, out.string().c_str());
    SDL_FreeSurface(sheet);
    return failed ? 1 : 0;
}

// The main screen at reference size (720x1280): what the pictures look like together.
int Mockup(const fs::path& dir, const fs::path& out, const std::string& tree) {
    auto pic = [&](const char* name) { return Load(dir / (std::string(name) + ".svg")); };
    SDL_Surface* screen = Canvas(720, 1280, 128);
    // Loads, draws at full size and frees in one step. Later calls paint over earlier ones, so the
    // call order below is the stacking order.
    auto place = [&](const char* name, int cx, int cy) {
        SDL_Surface* p = pic(name);
        Put(screen, p, cx, cy);
        SDL_FreeSurface(p);
    };
    place("bg_sky", 360, 640);
    // Clouds sit behind the tree, where the scene template puts them.
    if (SDL_Surface* c = pic("cloud")) {
        Put(screen, c, 130, 170);
        Put(screen, c, 570, 260, 0.8f);
        Put(screen, c, 380, 80, 0.6f);
        SDL_FreeSurface(c);
    }
    // The centre sits 45 % of the height above the bottom edge: 1280 - 576 = 704.
    place(tree.c_str(), 360, 1280 - static_cast<int>(1280 * 0.45f));
    place("money_panel", 360, 70);
    const char* left[] = {"btn_round_daily", "btn_round_task", "btn_round_rank", "btn_round_bonus"};
    const char* right[] = {"btn_round_luckdraw", "btn_round_luckspin", "btn_round_rain", "btn_round_feed"};
    for (int i = 0; i < 4; ++i) {
        place(left[i], 80, 220 + i * 150);
        place(right[i], 640, 220 + i * 150);
    }
    place("butterfly", 170, 820);
    place("bar_bg", 360, 1110);
    // The fill is cut horizontally by the game; show it at 65 %.
    if (SDL_Surface* fill = pic("bar_fill")) {
        SDL_Rect src{0, 0, fill->w * 65 / 100, fill->h};
        // The left edge comes from the full width, not the cut one, so the fill shrinks from the
        // right. A 200 wide fill starts at 260 and ends at 390.
        SDL_Rect dst{360 - fill->w / 2, 1110 - fill->h / 2, src.w, src.h};
        SDL_BlitSurface(fill, &src, screen, &dst);
        SDL_FreeSurface(fill);
    }
    place("btn_levelup", 360, 1200);
    place("coin", 300, 980);
    place("sparkle", 420, 960);
    IMG_SavePNG(screen, out.string().c_str());
    SDL_FreeSurface(screen);
    return 0;
}

int Single(const fs::path& file, const fs::path& out, int grey) {
    SDL_Surface* p = Load(file);
    if (!p) return 1;
    // The extra 16 pixels leave a margin of 8 on every side of the unscaled picture.
    SDL_Surface* s = Canvas(p->w + 16, p->h + 16, static_cast<Uint8>(grey));
    Put(s, p, s->w / 2, s->h / 2);
    IMG_SavePNG(s, out.string().c_str());
    SDL_FreeSurface(p);
    SDL_FreeSurface(s);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    // Zero starts no subsystem, so no window or display is needed; all drawing happens on surfaces
    // in memory.
    if (SDL_Init(0) != 0) return 2;
    IMG_Init(IMG_INIT_PNG);
    // Stays 2 when the usage text is printed; otherwise the chosen mode's result replaces it.
    int rc = 2;
    if (mode == "sheet" && argc >= 4) rc = Sheet(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 200);
    else if (mode == "mockup" && argc >= 4) rc = Mockup(argv[2], argv[3], argc > 4 ? argv[4] : "tree3");
    else if (mode == "single" && argc >= 4) rc = Single(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 128);
    else
        std::fprintf(stderr, "usage: picturepreview sheet <dir> <out.png> [cell]\n"
                             "       picturepreview mockup <dir> <out.png> [tree]\n"
                             "       picturepreview single <file.svg> <out.png> [grey]\n");
    IMG_Quit();
    SDL_Quit();
    return rc;
}
