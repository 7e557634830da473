// Drawing only what changed since the last frame gives the very pixels of
// drawing the whole frame: every frame of every screen of the game, its
// animations and the moves between screens, drawn both ways and compared.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/platform/sdl/OffscreenRenderer.h"
#include "support/ScreenTour.h"

namespace {

using testsupport::Shape;
using testsupport::ShapedGame;
using testsupport::TourStop;

// Every frame the game builds, drawn by a renderer that keeps its last frame
// and by one told to forget it, compared pixel for pixel.
class BothWays {
public:
    BothWays(engine::Engine& engine, engine::Vec2 size)
        : ui(engine::UISystem::Of(engine)),
          changed(static_cast<int>(size.x), static_cast<int>(size.y)),
          whole(static_cast<int>(size.x), static_cast<int>(size.y)),
          drawing(engine.AddPhaseHandler(engine::FramePhase::Draw, [this] { Frame(); })) {}

    int frames = 0;
    std::string firstDifference;

private:
    void Frame() {
        if (!firstDifference.empty()) return;
        ++frames;
        changed.Render(ui.LastDrawList());
        whole.ForgetLastFrame();
        whole.Render(ui.LastDrawList());
        const SDL_Surface* a = changed.Pixels();
        const SDL_Surface* b = whole.Pixels();
        ASSERT_TRUE(a && b);
        for (int y = 0; y < a->h; ++y) {
            const auto* ra = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(a->pixels) +
                                                                    static_cast<std::ptrdiff_t>(y) * a->pitch);
            const auto* rb = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(b->pixels) +
                                                                    static_cast<std::ptrdiff_t>(y) * b->pitch);
            if (std::memcmp(ra, rb, static_cast<std::size_t>(a->w) * 4) == 0) continue;
            int x = 0;
            while (ra[x] == rb[x]) ++x;
            char text[160];
            std::snprintf(text, sizeof text, "frame %d, pixel (%d, %d): %08x drawn over the last frame, %08x whole",
                          frames, x, y, ra[x], rb[x]);
            firstDifference = text;
            return;
        }
    }

    engine::UISystem& ui;
    engine::OffscreenRenderer changed, whole;
    engine::Connection drawing;
};

struct Case {
    Shape shape;
    TourStop stop;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.stop.name << " at " << c.shape.name; }

std::vector<Case> Cases() {
    std::vector<Case> out;
    for (const TourStop& stop : testsupport::ScreenTour()) out.push_back({testsupport::Portrait720, stop});
    // With bars beside the canvas, and a scale that stretches every picture.
    for (const TourStop& stop : testsupport::ScreenTour()) {
        if (stop.name == "FirstCheckIn" || stop.name == "Raining" || stop.name == "TreeTapped" ||
            stop.name == "CashOutRedeem")
            out.push_back({testsupport::Landscape700, stop});
    }
    return out;
}

class Redraw : public ::testing::TestWithParam<Case> {};

TEST_P(Redraw, OnlyWhatChangedGivesThePixelsOfTheWholeFrame) {
    const Case& c = GetParam();
    ShapedGame screen(c.shape.size);
    BothWays drawn(*screen.game.world.engine, c.shape.size);
    ASSERT_TRUE(c.stop.reach(screen)) << "the tour did not reach " << c.stop.name;
    // And a while on it: animations, particles, the rain's drops.
    screen.game.Seconds(1.0);
    EXPECT_EQ(drawn.firstDifference, "");
    EXPECT_GT(drawn.frames, 60);
}

INSTANTIATE_TEST_SUITE_P(Screens, Redraw, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             std::string name = param.param.stop.name + "_" + param.param.shape.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

} // namespace
