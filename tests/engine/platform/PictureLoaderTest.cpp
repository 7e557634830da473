/*
 * Checks how picture files become pictures, both through an AssetStore with the loader registered
 * and by calling the decoder directly. A PNG from the store has its pixels at once, while an SVG
 * has just its size until DecodeSurface draws it, so the two kinds are read through different
 * helpers. Bad input also ends differently by path: the store logs it and returns null, the
 * decoder throws.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/platform/sdl/PictureLoader.h"
#include "support/LogCapture.h"
#include "tests/engine/platform/RenderTestSupport.h"

namespace {

using rendertest::Rgba;

// Pixels are packed without row padding, top row first, four bytes each: (7, 7) in an 8 x 8
// picture starts at byte (7 * 8 + 7) * 4 = 252 of 256. The picture must already hold its pixels;
// for an undecoded SVG the vector is empty and there is nothing to index.
Rgba PixelOf(const engine::Picture& p, int x, int y) {
    const std::uint8_t* q = p.pixels.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
    return {q[0], q[1], q[2], q[3]};
}

// A picture's pixels as a renderer gets them, at its own size.
struct Decoded {
    // Owned here and freed by the destructor. It may be null when decoding fails, so a test
    // asserts on it before calling At, which reads through it unchecked.
    SDL_Surface* surface = nullptr;
    explicit Decoded(const engine::Picture& p) : surface(engine::DecodeSurface(p, p.width, p.height)) {}
    ~Decoded() { SDL_FreeSurface(surface); }
    Rgba At(int x, int y) const {
        const auto* q = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
        return {q[0], q[1], q[2], q[3]};
    }
};

class PictureLoading : public ::testing::Test {
protected:
    // The store needs the loader before the first Load of a picture.
    void SetUp() override { engine::RegisterPictureLoader(store); }

    // Declared before the store, which is constructed with it; members are destroyed in reverse
    // order, so the queue also outlives the store.
    engine::MainThreadQueue queue;
    engine::AssetStore store{rendertest::Pictures(), queue};
    testsupport::LogCapture capture;
};

TEST_F(PictureLoading, PngKeepsStraightRgba) {
    auto p = store.Load<engine::Picture>("quadrants");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 8);
    EXPECT_EQ(p->height, 8);
    EXPECT_EQ(p->path, "quadrants.png");
    ASSERT_EQ(p->pixels.size(), 8u * 8u * 4u);
    EXPECT_EQ(PixelOf(*p, 0, 0), (Rgba{255, 0, 0, 255})) << "top row first";
    EXPECT_EQ(PixelOf(*p, 7, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(PixelOf(*p, 0, 7), (Rgba{0, 0, 255, 255}));
    // Premultiplied pixels would read 128, 128, 128, 128 here.
    EXPECT_EQ(PixelOf(*p, 7, 7), (Rgba{255, 255, 255, 128})) << "colour not multiplied by alpha";
}

TEST_F(PictureLoading, SvgIsRasterisedAtItsSizeTimesTheScale) {
    auto p = store.Load<engine::Picture>("badge");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 40);
    EXPECT_EQ(p->height, 20);
    EXPECT_TRUE(p->pixels.empty()) << "an SVG waits to be drawn before it is decoded";
    Decoded pixels(*p);
    ASSERT_NE(pixels.surface, nullptr);
    ASSERT_EQ(pixels.surface->w, 40);
    EXPECT_EQ(pixels.At(5, 10), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixels.At(35, 10), (Rgba{0, 0, 255, 255}));

    // Registering again replaces the scale: 40 x 20 times 2.5 is 100 x 50. The first picture is
    // still held by p, so this also shows that the next Load does not hand the old size back.
    engine::RegisterPictureLoader(store, 2.5f);
    auto sharp = store.Load<engine::Picture>("badge");
    ASSERT_NE(sharp, nullptr);
    EXPECT_EQ(sharp->width, 100);
    EXPECT_EQ(sharp->height, 50);
    Decoded sharpPixels(*sharp);
    ASSERT_NE(sharpPixels.surface, nullptr);
    ASSERT_EQ(sharpPixels.surface->w, 100);
    EXPECT_EQ(sharpPixels.At(10, 25), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(sharpPixels.At(90, 25), (Rgba{0, 0, 255, 255}));
}

TEST_F(PictureLoading, BrokenOrMissingFilesGiveNothing) {
    EXPECT_EQ(store.Load<engine::Picture>("broken"), nullptr);
    bool named = false;
    for (const std::string& line : capture.Texts()) named = named || line.find("broken.png") != std::string::npos;
    EXPECT_TRUE(named) << "the log names the broken file";
    EXPECT_EQ(store.Load<engine::Picture>("absent"), nullptr);
    EXPECT_THROW(engine::DecodePicture("", "empty.png"), std::exception);
    // A cut-off tag, a valid document without size or content, and text that is no SVG at all.
    for (const char* svg : {"<svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>", "plain words"})
        EXPECT_THROW(engine::DecodePicture(svg, "bad.svg"), std::exception) << svg;
}

// A picture that declares a huge size is refused before a pixel is
// allocated: 100,000 x 100,000 would be 40 GB.
TEST_F(PictureLoading, HugeDeclaredSizesAreRefusedUpFront) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* path;
    };
    auto svg = [](const std::string& attributes) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes +
               "><rect width=\"10\" height=\"10\" fill=\"#f00\"/></svg>";
    };
    // A PNG header claiming 100000 x 100000, with nothing after it.
    static const unsigned char header[] = {0x89, 'P', 'N',  'G',  '\r', '\n', 0x1a, '\n', 0,    0, 0, 13, 'I', 'H', 'D',
                                           'R',  0,   0x01, 0x86, 0xa0, 0,    0x01, 0x86, 0xa0, 8, 6, 0,  0,   0};
    // The length is passed explicitly because the header contains zero bytes, at which a plain C
    // string would end.
    const std::string png(reinterpret_cast<const char*>(header), sizeof header);
    for (const Case& c :
         {Case{"width and height", svg("width=\"100000\" height=\"100000\""), "huge.svg"},
          Case{"units", svg("width=\"5000px\" height=\"20px\""), "wide.svg"},
          Case{"viewBox only", svg("viewBox=\"0 0 100000 100000\""), "box.svg"}, Case{"png header", png, "huge.png"}}) {
        SCOPED_TRACE(c.what);
        try {
            engine::DecodePicture(c.bytes, c.path);
            ADD_FAILURE() << "decoded";
        } catch (const std::exception& e) {
            // The message is checked as well as the throw. The truncated PNG would fail in any
            // case, so only the text about the limit proves that the size was what stopped it. One
            // side over the limit is enough: 5000 x 20 is refused too.
            EXPECT_NE(std::string(e.what()).find("more than 4096 on a side"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos);
        }
    }
    // The scale counts too; the limit itself is fine.
    EXPECT_THROW(engine::DecodePicture(svg("width=\"2000\" height=\"10\""), "scaled.svg", 3), std::exception);
    // Exactly 4096 is still allowed, while 2000 at scale 3 above is 6000 and too much. The name
    // stroke-width ends in "width", so a size check matching that text anywhere would take 900000
    // for the picture's width and refuse it.
    auto edge = engine::DecodePicture(svg("width=\"4096\" height=\"4\" stroke-width=\"900000\""), "edge.svg");
    EXPECT_EQ(edge->width, 4096);
}

} // namespace
