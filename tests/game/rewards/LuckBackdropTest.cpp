/*
 * The luck windows' backdrop is decoded at the size it has on several screen shapes, and every
 * pixel that is not fully opaque is counted. The screen gives the match value, that gives the
 * canvas scale, and the scale times the picture's own size gives the pixel size to decode.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/Math.h"
#include "engine/platform/sdl/PictureLoader.h"
#include "engine/ui/CanvasScaler.h"
#include "game/ui/UIResolutionMatch.h"

namespace {

struct Shape {
    const char* name;
    engine::Vec2 screen;
};

// GoogleTest finds this by argument lookup and prints the shape's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const Shape& s, std::ostream* out) { *out << s.name; }

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, not
// an error.
std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class LuckBackdrop : public ::testing::TestWithParam<Shape> {};

// Both luck windows stretch this picture over the whole canvas, decoded at
// the canvas's scale as the window's drawer does; a pixel not quite opaque
// at its edge, stretched over a wide window, let the main screen show.
TEST_P(LuckBackdrop, IsOpaqueToEveryEdgeAtTheScaleItIsDrawnAt) {
    const engine::Vec2 screen = GetParam().screen;
    engine::CanvasScaler scaler;
    scaler.referenceResolution = {720, 1280};
    scaler.matchWidthOrHeight = UIResolutionMatch::MatchFor(screen, scaler.referenceResolution);
    const float scale = scaler.ScaleFactor(screen);
    const engine::Vec2 canvas = scaler.CanvasSizeFor(screen);
    // Canvas times scale must give the screen back to within half a pixel; otherwise the sizes
    // below would not be those drawn on this screen.
    ASSERT_NEAR(canvas.x * scale, screen.x, 0.5f);
    ASSERT_NEAR(canvas.y * scale, screen.y, 0.5f);

    auto picture =
        engine::LoadPicture(Read(std::filesystem::path(ZAVREL_ASSETS_DIR) / "pictures/luck_bg.svg"), "luck_bg.svg");
    ASSERT_TRUE(picture);
    // The drawer's size for it, and one pixel either side of its rounding.
    const int width = std::max(1, static_cast<int>(std::lround(picture->width * scale)));
    // A scaled size of 0.3 would round to 0, so 1 is the least.
    const int height = std::max(1, static_cast<int>(std::lround(picture->height * scale)));
    for (int dw : {-1, 0, 1}) {
        SCOPED_TRACE("width " + std::to_string(width + dw) + ", height " + std::to_string(height));
        // The deleter frees the surface on every pass, also when an assert leaves the test early.
        std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(engine::DecodeSurface(*picture, width + dw, height),
                                                                  SDL_FreeSurface);
        ASSERT_TRUE(rgba);
        int clear = 0;
        for (int y = 0; y < rgba->h; ++y) {
            // Rows start pitch bytes apart, which can be more than four times the width, so the
            // step must not be computed from the width.
            const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
            // A pixel takes four bytes and the fourth is its alpha, where 255 means opaque.
            for (int x = 0; x < rgba->w; ++x)
                if (row[x * 4 + 3] != 255) ++clear;
        }
        EXPECT_EQ(clear, 0) << "pixels the screen behind shows through";
    }
}

// Test names may hold only letters, digits and underscores, so the shape names must keep to these.
INSTANTIATE_TEST_SUITE_P(Shapes, LuckBackdrop,
                         ::testing::Values(Shape{"Portrait720x1280", {720, 1280}},
                                           Shape{"Landscape1280x720", {1280, 720}},
                                           Shape{"Landscape700x420", {700, 420}}, Shape{"Square800", {800, 800}},
                                           Shape{"Phone1080x2400", {1080, 2400}}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

} // namespace
