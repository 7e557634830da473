// Draws the game's SVG icon as the PNG sizes a desktop's icon theme wants,
// through SDL2_image (the same SVG renderer the game uses), into
// OUTDIR/<size>x<size>/apps/NAME.png.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Exits with 2 for bad arguments and 1 when reading, drawing or writing fails. Sizes are handled
// in order, so a failure leaves the PNGs of the earlier sizes in place.
int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: zavrel_icongen ICON.svg OUTDIR NAME SIZE...\n");
        return 2;
    }
    const std::string svg = argv[1];
    const std::filesystem::path out = argv[2];
    const std::string name = argv[3];
    std::ifstream in(svg, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    if (!in || text.empty()) {
        std::fprintf(stderr, "zavrel_icongen: cannot read %s\n", svg.c_str());
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        // atoi gives 0 for text that does not start with a number, so "abc" is refused here along
        // with zero and negative sizes.
        if (size <= 0 || size > 4096) {
            std::fprintf(stderr, "zavrel_icongen: bad size '%s'\n", argv[i]);
            return 2;
        }
        // The stream reads straight from the text without copying it. Each size opens a new one,
        // because drawing moves the read position.
        SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
        SDL_Surface* icon = IMG_LoadSizedSVG_RW(rw, size, size);
        SDL_RWclose(rw);
        if (!icon) {
            std::fprintf(stderr, "zavrel_icongen: cannot draw %s: %s\n", svg.c_str(), IMG_GetError());
            return 1;
        }
        const std::filesystem::path folder = out / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code ec;
        // With an error code this does not throw; a folder that could not be made shows up as a
        // failed save below.
        std::filesystem::create_directories(folder, ec);
        const std::string png = (folder / (name + ".png")).string();
        // The outcome is kept so that the surface is freed on both paths.
        const bool saved = IMG_SavePNG(icon, png.c_str()) == 0;
        SDL_FreeSurface(icon);
        if (!saved) {
            std::fprintf(stderr, "zavrel_icongen: cannot write %s: %s\n", png.c_str(), IMG_GetError());
            return 1;
        }
    }
    return 0;
}
