// The floor of the game's start-up and memory: a bare SDL program that opens
// the renderer the headless game draws with (SDL's software renderer on a
// 720x1280 surface), loads the game's font, draws frames with a line of text
// and writes the last one as a PNG, the way `zavrel --headless --screenshot`
// does. Nothing of the game or its engine is linked in.
//
//   zavrel_bare_sdl [--frames N] [--screenshot FILE]
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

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

int Fail(const char* what) {
    std::fprintf(stderr, "zavrel_bare_sdl: %s: %s\n", what, SDL_GetError());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    long frames = 1;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else {
            std::fprintf(stderr, "usage: zavrel_bare_sdl [--frames N] [--screenshot FILE]\n");
            return 2;
        }
    }
    if (SDL_Init(0) != 0) return Fail("SDL");
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!renderer) return Fail("renderer");
    if (TTF_Init() != 0) return Fail("SDL_ttf");
    const char* fontPath = FontPath();
    TTF_Font* font = fontPath ? TTF_OpenFont(fontPath, 32) : nullptr;
    if (!font) return Fail("font");
    SDL_Surface* words = TTF_RenderUTF8_Blended(font, "Lv.1", SDL_Color{255, 255, 255, 255});
    SDL_Texture* text = words ? SDL_CreateTextureFromSurface(renderer, words) : nullptr;
    if (!text) return Fail("text");
    SDL_Rect at{320, 600, words->w, words->h};
    SDL_FreeSurface(words);

    for (long frame = 0; frame < frames; ++frame) {
        SDL_SetRenderDrawColor(renderer, 40, 120, 200, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, text, nullptr, &at);
        SDL_RenderFlush(renderer);
    }
    int code = 0;
    if (!screenshot.empty()) {
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(target, SDL_PIXELFORMAT_RGB24, 0);
        if (!rgb || IMG_SavePNG(rgb, screenshot.c_str()) != 0) code = Fail("screenshot");
        SDL_FreeSurface(rgb);
    }
    SDL_DestroyTexture(text);
    TTF_CloseFont(font);
    TTF_Quit();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    SDL_Quit();
    return code;
}
