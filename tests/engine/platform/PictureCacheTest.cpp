#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/sdl/PictureCache.h"
#include "engine/platform/sdl/PictureLoader.h"
#include "support/LogCapture.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Shapes and a gradient: rasterised pixels no simple fill would give.
std::string Svg(const char* colour = "#c03a2b", int width = 48, int height = 32) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) +
           "\" viewBox=\"0 0 48 32\"><defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#2f8ff0\"/>"
           "<stop offset=\"1\" stop-color=\"" +
           colour +
           "\"/></linearGradient></defs><rect x=\"1\" y=\"1\" width=\"46\" height=\"30\" rx=\"6\" fill=\"url(#g)\"/>"
           "<circle cx=\"30\" cy=\"14\" r=\"9\" fill=\"" +
           colour + "\" fill-opacity=\"0.6\"/></svg>";
}

struct Surface {
    SDL_Surface* s = nullptr;
    Surface(SDL_Surface* surface = nullptr) : s(surface) {}
    ~Surface() { SDL_FreeSurface(s); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> out;
        if (!s) return out;
        for (int y = 0; y < s->h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
            out.insert(out.end(), row, row + s->w * 4);
        }
        return out;
    }
};

// The pixels SDL_image rasterises `svg` to at that size, with no cache about.
std::vector<std::uint8_t> Rasterised(const std::string& svg, int width, int height) {
    auto picture = engine::LoadPicture(svg, "test.svg");
    Surface decoded(engine::DecodeSurface(*picture, width, height));
    return decoded.Bytes();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void SetAge(const std::string& path, int secondsAgo) {
    struct timeval times[2];
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    ::utimes(path.c_str(), times);
}

class PictureCaching : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::string folder = dir.File("cache/zavrel");
};

// An entry answers for the very bytes and size it was made from, and for
// nothing else: another size, a picture a byte apart, or one of the same
// length with other colours.
TEST_F(PictureCaching, AnEntryAnswersOnlyForItsPictureAtItsSize) {
    const std::string svg = Svg();
    const std::vector<std::uint8_t> pixels = Rasterised(svg, 48, 32);
    ASSERT_EQ(pixels.size(), 48u * 32u * 4u);
    {
        engine::PictureCache cache(folder);
        Surface rgba(SDL_CreateRGBSurfaceWithFormat(0, 48, 32, 32, SDL_PIXELFORMAT_RGBA32));
        std::memcpy(rgba.s->pixels, pixels.data(), pixels.size());
        cache.Store(svg, 48, 32, *rgba.s);
        cache.Flush();
    }
    engine::PictureCache cache(folder);
    Surface found(cache.Find(svg, 48, 32));
    ASSERT_NE(found.s, nullptr) << "kept across instances, as across runs";
    EXPECT_EQ(found.s->format->format, SDL_PIXELFORMAT_RGBA32);
    EXPECT_EQ(found.Bytes(), pixels);

    std::string oneByteOff = svg;
    oneByteOff[oneByteOff.find("#2f8ff0") + 1] = '3';
    struct Case {
        const char* name;
        std::string source;
        int width, height;
    } cases[] = {
        {"another width", svg, 49, 32},
        {"another height", svg, 48, 31},
        {"both halved", svg, 24, 16},
        {"a byte apart", oneByteOff, 48, 32},
        {"same length, other colour", Svg("#3ac02b"), 48, 32},
        {"one byte more", svg + " ", 48, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Surface(cache.Find(c.source, c.width, c.height)).s, nullptr);
    }
}

// Through the decoder, as the game draws: the first decode rasterises and
// keeps, a later one reads the entry back instead of rasterising; a picture
// drawn at another size gets an entry of its own.
TEST_F(PictureCaching, DecodingKeepsWhatItRasterisesAndReadsItBack) {
    const std::string svg = Svg();
    const std::vector<std::uint8_t> want = Rasterised(svg, 48, 32), wantLarge = Rasterised(svg, 96, 64);
    auto picture = engine::LoadPicture(svg, "test.svg");
    std::string entry;
    {
        engine::PictureCacheScope scope(folder);
        EXPECT_EQ(Surface(engine::DecodeSurface(*picture, 48, 32)).Bytes(), want);
        EXPECT_EQ(Surface(engine::DecodeSurface(*picture, 96, 64)).Bytes(), wantLarge);
        engine::CurrentPictureCache()->Flush();
        entry = engine::CurrentPictureCache()->EntryPath(svg, 48, 32);
        EXPECT_TRUE(fs::is_regular_file(entry));
        EXPECT_TRUE(fs::is_regular_file(engine::CurrentPictureCache()->EntryPath(svg, 96, 64)));
        EXPECT_EQ(Names(folder).size(), 2u) << "one entry a size, no temporary left";
    }
    EXPECT_EQ(Surface(engine::DecodeSurface(*picture, 48, 32)).Bytes(), want) << "no cache, rasterised";

    // An entry with other pixels, whole and valid: what the next run draws
    // comes from it, not from the rasteriser.
    Surface planted(SDL_CreateRGBSurfaceWithFormat(0, 48, 32, 32, SDL_PIXELFORMAT_RGBA32));
    SDL_FillRect(planted.s, nullptr, SDL_MapRGBA(planted.s->format, 9, 8, 7, 255));
    {
        engine::PictureCache cache(folder);
        cache.Store(svg, 48, 32, *planted.s);
    }
    engine::PictureCacheScope scope(folder);
    EXPECT_EQ(Surface(engine::DecodeSurface(*picture, 48, 32)).Bytes(), planted.Bytes());
    EXPECT_EQ(Surface(engine::DecodeSurface(*picture, 96, 64)).Bytes(), wantLarge);
}

// A file at an entry's name that is not that entry, whole and intact, is
// passed over; decoding rasterises again and puts a good entry in its place.
TEST_F(PictureCaching, ADamagedOrForeignEntryIsIgnoredAndRebuilt) {
    const std::string svg = Svg(), other = Svg("#3ac02b");
    const std::vector<std::uint8_t> want = Rasterised(svg, 48, 32);
    std::string good, otherEntry, path;
    {
        engine::PictureCache cache(folder);
        auto picture = engine::LoadPicture(svg, "a.svg"), second = engine::LoadPicture(other, "b.svg");
        engine::PictureCacheScope scope(folder);
        Surface(engine::DecodeSurface(*picture, 48, 32));
        Surface(engine::DecodeSurface(*second, 48, 32));
        engine::CurrentPictureCache()->Flush();
        path = cache.EntryPath(svg, 48, 32);
        good = ReadFile(path);
        otherEntry = ReadFile(cache.EntryPath(other, 48, 32));
    }
    ASSERT_EQ(good.size(), 64u + 48u * 32u * 4u);
    auto flipped = [&](std::size_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a pixel's bit flipped", flipped(64 + 1000)},
        {"the last byte flipped", flipped(good.size() - 1)},
        {"cut short", good.substr(0, good.size() - 4)},
        {"a byte too many", good + "x"},
        {"header only", good.substr(0, 64)},
        {"empty", ""},
        {"another magic", flipped(0)},
        {"another rasteriser", flipped(8)},
        {"another size asked for", flipped(12)},
        {"another picture's entry", otherEntry},
        {"not an entry at all", std::string(good.size(), 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        engine::PictureCache cache(folder);
        EXPECT_EQ(Surface(cache.Find(svg, 48, 32)).s, nullptr);

        engine::PictureCacheScope scope(folder);
        auto picture = engine::LoadPicture(svg, "a.svg");
        EXPECT_EQ(Surface(engine::DecodeSurface(*picture, 48, 32)).Bytes(), want) << "rasterised again";
        engine::CurrentPictureCache()->Flush();
        EXPECT_EQ(ReadFile(path), good) << "and kept whole";
    }

    // A link at the entry's name is not followed, wherever it points.
    fs::remove(path);
    WriteFile(dir.File("elsewhere"), good);
    fs::create_symlink(dir.File("elsewhere"), path);
    engine::PictureCache cache(folder);
    EXPECT_EQ(Surface(cache.Find(svg, 48, 32)).s, nullptr);
}

// An entry takes its name by a rename once whole and synced: the file at
// the name is never written in place (one opened before still reads what it
// held), no temporary stays behind, and what a player keeps is private.
TEST_F(PictureCaching, AnEntryIsWrittenAsideAndRenamedIntoPlace) {
    const std::string svg = Svg();
    engine::PictureCache cache(folder);
    const std::string path = cache.EntryPath(svg, 48, 32);
    fs::create_directories(folder);
    WriteFile(path, "an entry cut short by a crash");
    std::ifstream before(path, std::ios::binary);
    // A temporary a crashed run left an hour ago goes; one of a run still
    // writing stays.
    const std::string abandoned = folder + "/.0123456789abcdef-8x8.px.tmp-1-1";
    const std::string fresh = folder + "/.0123456789abcdef-8x8.px.tmp-2-1";
    WriteFile(abandoned, "x");
    WriteFile(fresh, "x");
    SetAge(abandoned, 3600);

    Surface rgba(SDL_CreateRGBSurfaceWithFormat(0, 48, 32, 32, SDL_PIXELFORMAT_RGBA32));
    SDL_FillRect(rgba.s, nullptr, SDL_MapRGBA(rgba.s->format, 10, 20, 30, 255));
    cache.Store(svg, 48, 32, *rgba.s);
    cache.Flush();

    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "an entry cut short by a crash");
    EXPECT_EQ(Surface(cache.Find(svg, 48, 32)).Bytes(), rgba.Bytes());
    EXPECT_EQ(Names(folder),
              (std::vector<std::string>{fs::path(fresh).filename().string(), fs::path(path).filename().string()}));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A folder not there yet is made, private.
    const std::string deeper = dir.File("new/cache/zavrel");
    engine::PictureCache fresher(deeper);
    fresher.Store(svg, 48, 32, *rgba.s);
    fresher.Flush();
    EXPECT_EQ(Surface(fresher.Find(svg, 48, 32)).Bytes(), rgba.Bytes());
    ASSERT_EQ(::stat(deeper.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Past its bound the folder keeps the entries used last: finding one counts
// as using it. A picture larger than the whole bound is not kept at all.
TEST_F(PictureCaching, TheFolderStaysWithinItsBoundDroppingWhatWasUsedLongestAgo) {
    const std::uint64_t entry = 64 + 48 * 32 * 4;
    engine::PictureCache cache(folder, entry * 3 + entry / 2);
    Surface rgba(SDL_CreateRGBSurfaceWithFormat(0, 48, 32, 32, SDL_PIXELFORMAT_RGBA32));
    SDL_FillRect(rgba.s, nullptr, SDL_MapRGBA(rgba.s->format, 1, 2, 3, 4));
    const std::string colours[] = {"#000001", "#000002", "#000003", "#000004", "#000005"};
    auto store = [&](int i, int secondsAgo) {
        cache.Store(Svg(colours[i].c_str()), 48, 32, *rgba.s);
        cache.Flush();
        if (secondsAgo) SetAge(cache.EntryPath(Svg(colours[i].c_str()), 48, 32), secondsAgo);
    };
    store(0, 400);
    store(1, 300);
    store(2, 200);
    // The oldest is used now: the second oldest goes when a fourth comes.
    EXPECT_NE(Surface(cache.Find(Svg(colours[0].c_str()), 48, 32)).s, nullptr);
    store(3, 0);
    auto kept = [&](int i) { return fs::exists(cache.EntryPath(Svg(colours[i].c_str()), 48, 32)); };
    EXPECT_TRUE(kept(0));
    EXPECT_FALSE(kept(1));
    EXPECT_TRUE(kept(2));
    EXPECT_TRUE(kept(3));

    engine::PictureCache tiny(dir.File("tiny"), entry - 1);
    tiny.Store(Svg(colours[4].c_str()), 48, 32, *rgba.s);
    tiny.Flush();
    EXPECT_FALSE(fs::exists(tiny.EntryPath(Svg(colours[4].c_str()), 48, 32)));
}

// A folder that cannot be written leaves the pictures drawn as ever, with
// one warning for the whole run.
TEST_F(PictureCaching, AFolderThatCannotBeWrittenOnlyCostsTheCache) {
    WriteFile(dir.File("file"), "not a folder");
    testsupport::LogCapture capture;
    engine::PictureCacheScope scope(dir.File("file/zavrel"));
    const std::string svg = Svg();
    const std::vector<std::uint8_t> want = Rasterised(svg, 48, 32);
    auto picture = engine::LoadPicture(svg, "a.svg");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Surface(engine::DecodeSurface(*picture, 48, 32)).Bytes(), want);
    int warnings = 0;
    for (const std::string& line : capture.Texts()) warnings += line.find("not kept between runs") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

} // namespace
