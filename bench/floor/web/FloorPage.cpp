// The floor of the web edition's start (bench/web_page.sh): a bare SDL page,
// built with the same emscripten, the same libraries (scripts/web/libs.sh)
// and the same flags as the game's page, that loads the game's font and
// draws the loading screen's pictures where the loading screen has them
// (assets/templates/LoadingWindow.json and SceneBackground.json), on the
// same renderer the game opens. Its first frame is marked as the game marks
// its own: performance.mark("zavrel-first-frame"). Nothing of the game is
// linked in.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The game's canvas, which its screens are laid out on.
constexpr float CanvasWidth = 720, CanvasHeight = 1280;

struct Picture {
    const char* file;
    // Centre and size on the canvas, y up from its centre, as the templates
    // give them; a side picture stretches from the canvas edge outwards.
    float x, y, w, h;
    enum class Side { None, Left, Right } side = Side::None;
};

// The loading screen: the scene's background (its sides, then its art), the
// logo and the bar.
const Picture Pictures[] = {
    {"/assets/pictures/bg_side_left.svg", 0, 0, 0, 1280, Picture::Side::Left},
    {"/assets/pictures/bg_side_right.svg", 0, 0, 0, 1280, Picture::Side::Right},
    {"/assets/pictures/bg_sky.svg", 0, 0, 720, 1280},
    {"/assets/pictures/loading_logo.svg", 0, 260, 500, 220},
    {"/assets/pictures/bar_bg.svg", 0, -320, 520, 40},
};
constexpr const char* FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Drawn {
    SDL_Texture* texture = nullptr;
    SDL_Rect to{};
};

struct Page {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // The background's meadow, below the sky it is cleared with.
    SDL_Rect meadow{};
    std::vector<Drawn> drawn;
    bool marked = false;
};

Page page;

// The canvas scaled into the output as the game's 0.5 width-or-height match
// does, and centred.
float Scale(int width, int height) {
    const float log = 0.5f * std::log2(width / CanvasWidth) + 0.5f * std::log2(height / CanvasHeight);
    return std::exp2(log);
}

bool Load() {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(page.renderer, &width, &height);
    const float scale = Scale(width, height);
    const float centreX = width / 2.0f, centreY = height / 2.0f;
    const float halfCanvas = width / scale / 2;
    page.meadow = {0, height / 2, width, height - height / 2};
    for (const Picture& p : Pictures) {
        float w = p.w, x = p.x;
        if (p.side != Picture::Side::None) {
            // From 359 canvas units off the centre to the screen's edge.
            w = std::max(1.0f, halfCanvas - 359);
            x = (p.side == Picture::Side::Left ? -1 : 1) * (halfCanvas - w / 2);
        }
        SDL_Rect to{static_cast<int>(std::lround(centreX + (x - w / 2) * scale)),
                    static_cast<int>(std::lround(centreY - (p.y + p.h / 2) * scale)),
                    std::max(1, static_cast<int>(std::lround(w * scale))),
                    std::max(1, static_cast<int>(std::lround(p.h * scale)))};
        SDL_RWops* in = SDL_RWFromFile(p.file, "rb");
        SDL_Surface* pixels = in ? IMG_LoadSizedSVG_RW(in, to.w, to.h) : nullptr;
        if (in) SDL_RWclose(in);
        if (!pixels) {
            std::fprintf(stderr, "floor: cannot decode %s: %s\n", p.file, IMG_GetError());
            return false;
        }
        Drawn d{SDL_CreateTextureFromSurface(page.renderer, pixels), to};
        SDL_FreeSurface(pixels);
        if (!d.texture) return false;
        page.drawn.push_back(d);
    }
    // The bar's "0%", at the game's size for it.
    TTF_Font* font = TTF_OpenFont(FontFile, std::max(1, static_cast<int>(std::lround(36 * scale))));
    if (!font) {
        std::fprintf(stderr, "floor: cannot open %s\n", FontFile);
        return false;
    }
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, "0%", SDL_Color{255, 255, 255, 255});
    TTF_CloseFont(font);
    if (!text) return false;
    Drawn d{SDL_CreateTextureFromSurface(page.renderer, text),
            {static_cast<int>(centreX) - text->w / 2, static_cast<int>(centreY + 380 * scale) - text->h / 2, text->w,
             text->h}};
    SDL_FreeSurface(text);
    page.drawn.push_back(d);
    return d.texture != nullptr;
}

void Frame() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {}
    SDL_SetRenderDrawColor(page.renderer, 0x2f, 0x8f, 0xf0, 0xff);
    SDL_RenderClear(page.renderer);
    SDL_SetRenderDrawColor(page.renderer, 0x3a, 0x9a, 0x2c, 0xff);
    SDL_RenderFillRect(page.renderer, &page.meadow);
    for (const Drawn& d : page.drawn) SDL_RenderCopy(page.renderer, d.texture, nullptr, &d.to);
    SDL_RenderPresent(page.renderer);
    if (!page.marked) {
        page.marked = true;
        EM_ASM({ performance.mark("zavrel-first-frame"); });
    }
}

} // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    // As the game's window (engine/platform/sdl/WindowRenderer.cpp).
    page.window = SDL_CreateWindow("Zavrel floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 450, 800,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    page.renderer = page.window
                        ? SDL_CreateRenderer(page.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
                        : nullptr;
    if (!page.renderer || !Load()) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}
