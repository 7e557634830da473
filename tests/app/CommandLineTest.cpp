/*
 * Checks the game's command line at three levels. The CommandLine tests call the parser directly
 * and look at the options or the error text. The ZavrelBinary tests start the built program
 * through a shell, each in a directory of its own, and judge it by exit status, output and the
 * files it leaves. The WindowRun test runs the engine in a real window and plays the user from a
 * frame handler, one step at a time; its checks follow after the run, on values the handler saved.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>

#include <SDL.h>
#include <SDL_image.h>

#include "app/CommandLine.h"
#include "app/WindowRunner.h"
#include "engine/platform/PointerSink.h"
#include "engine/platform/sdl/SdlInput.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/CanvasViewport.h"
#include "engine/ui/InputRouter.h"
#include "engine/ui/UISystem.h"
#include "support/SystemLibraryLeaks.h"

using zavrel::ParseCommandLine;

namespace {

// Stands in for the program's surroundings: a fixed assets directory, no XDG data directory and a
// home, so a test passes only what it is about.
zavrel::ParseResult Parse(std::vector<std::string> args, std::string xdg = "", std::string home = "/home/p") {
    return ParseCommandLine(args, "/shipped/assets", xdg, home);
}

TEST(CommandLine, DefaultsAndValues) {
    auto r = Parse({});
    ASSERT_EQ(r.error, "");
    EXPECT_FALSE(r.options.headless);
    EXPECT_EQ(r.options.assetsDir, "/shipped/assets");
    EXPECT_EQ(r.options.dataDir, "/home/p/.local/share/zavrel");
    EXPECT_DOUBLE_EQ(r.options.fixedDt, 1.0 / 60.0);
    EXPECT_FALSE(r.options.frames);

    // The XDG directory wins over the home and gets only the program's name appended, without
    // `.local/share`.
    EXPECT_EQ(Parse({}, "/xdg").options.dataDir, "/xdg/zavrel");

    // Mixes both ways of giving a value, the next argument and `=`, since each must work for any
    // kind of option.
    r = Parse({"--headless", "--frames", "10", "--seconds=2.5", "--fixed-dt", "0.02", "--data-dir", "d", "--assets=a"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(*r.options.frames, 10);
    EXPECT_DOUBLE_EQ(*r.options.seconds, 2.5);
    EXPECT_DOUBLE_EQ(r.options.fixedDt, 0.02);
    EXPECT_EQ(r.options.dataDir, "d");
    EXPECT_EQ(r.options.assetsDir, "a");
}

TEST(CommandLine, ReadsAsGnuProgramsDo) {
    // A lone `--` ends the options and leaves no operand behind, so it is no error.
    auto r = Parse({"--"});
    ASSERT_EQ(r.error, "");
    EXPECT_FALSE(r.options.headless);

    // The last of a repeated option counts.
    r = Parse({"--frames", "1", "--frames=2", "--data-dir", "a", "--data-dir=b"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(*r.options.frames, 2);
    EXPECT_EQ(r.options.dataDir, "b");

    // Unambiguous abbreviations, with either form of value.
    r = Parse({"--head", "--fr", "5", "--fixed=0.5", "--screen=s.png"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(*r.options.frames, 5);
    EXPECT_DOUBLE_EQ(r.options.fixedDt, 0.5);
    EXPECT_EQ(r.options.screenshot, "s.png");

    // --help and --version answer without reading on or needing a home.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help", "--bogus"}, {"-h"}, {"--version", "stray"}, {"--vers"}, {"-V"}}) {
        // Home and XDG directory are both empty here, which is an error for an ordinary run (see
        // the end of BadInputIsNamed).
        r = Parse(args, "", "");
        EXPECT_EQ(r.error, "") << args[0];
        // Comparing the two flags with each other demands that exactly one of them is set.
        EXPECT_NE(r.options.help, r.options.version) << args[0];
    }
}

// Each case gives a part of the message that must appear, so the wording around it may change. The
// first mistake from the left decides: `--bogus --help` fails here, while `--help --bogus` is
// answered in the test above. An abbreviation is reported by its full name, as `--head=yes` shows.
TEST(CommandLine, BadInputIsNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    for (const Case& c :
         {Case{{"--bogus"}, "unknown option '--bogus'"}, Case{{"--frames"}, "--frames needs"},
          Case{{"--frames", "ten"}, "'ten' is not a whole number"},
          Case{{"--frames", "-1"}, "'-1' is not a whole number"}, Case{{"--seconds", "1s"}, "'1s' is not a number"},
          Case{{"--seconds", "nan"}, "'nan' is not a number"},
          Case{{"--fixed-dt", "0"}, "must be a number of seconds above 0"},
          Case{{"--data-dir"}, "--data-dir needs a directory"}, Case{{"--headless=yes"}, "takes no value"},
          // As GNU programs read a command line.
          Case{{"--headless", "--frames"}, "--frames needs a number of frames"},
          Case{{"--frames="}, "--frames needs a number of frames"}, Case{{"--head=yes"}, "--headless takes no value"},
          Case{{"--version=2"}, "--version takes no value"},
          Case{{"--s", "1"}, "option '--s' is ambiguous: --seconds, --screenshot, --script"},
          Case{{"-x"}, "unknown option '-x'"}, Case{{"--=x"}, "unknown option '--=x'"},
          Case{{"stray"}, "unexpected operand 'stray'"},
          Case{{"--headless", "stray", "--frames", "1"}, "unexpected operand 'stray'"},
          Case{{"--", "--headless"}, "unexpected operand '--headless'"},
          Case{{"--bogus", "--help"}, "unknown option '--bogus'"}}) {
        auto r = Parse(c.args);
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    }
    // With neither an XDG directory nor a home there is no place to derive the data directory
    // from.
    EXPECT_NE(Parse({}, "", "").error, "");
}

// The real binary, as a player or a script starts it.
class ZavrelBinary : public ::testing::Test {
protected:
    // Process id and test name keep tests that run side by side apart. The directory is cleared
    // but not created: some tests check that the program makes it, and those that need it earlier
    // create it themselves.
    void SetUp() override {
        dir =
            std::filesystem::temp_directory_path() / ("zavrel-cli-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Returns the program's exit status and puts its standard output and error, merged in the
    // order written, into `output`, replacing what was there. The arguments go through a shell, so
    // a path in them must not contain spaces. `environment` holds NAME=value pairs for this one
    // command.
    int Run(const std::string& args, std::string* output = nullptr, const std::string& environment = "") {
        std::string command =
            (environment.empty() ? "" : "env " + environment + " ") + std::string(ZAVREL_BINARY) + " " + args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string text;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        // Called only after reading to the end: a program with much to say would otherwise block
        // on a full pipe and never exit.
        int status = ::pclose(pipe);
        if (output) *output = text;
        // -1 is no exit status a program can have, so a command ended by a signal fails every
        // comparison.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path dir;
};

TEST_F(ZavrelBinary, HeadlessRunCreatesDataDirAndStops) {
    std::string out;
    EXPECT_EQ(Run("--headless --frames 10 --data-dir " + (dir / "fresh").string(), &out), 0) << out;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "fresh"));
    EXPECT_TRUE(std::filesystem::exists(dir / "fresh" / "zavrel.log"));
    EXPECT_NE(out.find("after 10 frames"), std::string::npos) << out;

    // One second in steps of 0.1 makes 10 frames, the same count as asked for directly above.
    EXPECT_EQ(Run("--headless --seconds 1 --fixed-dt 0.1 --data-dir " + dir.string(), &out), 0);
    EXPECT_NE(out.find("after 10 frames"), std::string::npos) << out;
}

// The network and sound-device libraries are opened when first used; a
// headless run uses neither, so the loader never maps them (what it maps is
// read from its own report, LD_DEBUG).
TEST_F(ZavrelBinary, AHeadlessRunLoadsNoNetworkOrSoundDeviceLibrary) {
    // The loader writes its report while the program is starting, before the program could create
    // the directory itself.
    std::filesystem::create_directories(dir);
    const std::filesystem::path report = dir / "loader";
    std::string out;
    ASSERT_EQ(Run("--headless --frames 30 --data-dir " + (dir / "data").string(), &out,
                  "LD_DEBUG=files LD_DEBUG_OUTPUT=" + report.string()),
              0)
        << out;
    std::string loaded;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // The loader appends a dot and the process id to the name it is given, so the report is
        // found by its prefix.
        if (entry.path().filename().string().rfind("loader.", 0) != 0) continue;
        std::ifstream in(entry.path());
        loaded += std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Proves that there is a report to search: the two checks below look for absence and would
    // pass on an empty text.
    ASSERT_NE(loaded.find("libSDL2-2.0.so.0"), std::string::npos) << "no loader report: " << loaded.substr(0, 500);
    EXPECT_EQ(loaded.find("libcurl"), std::string::npos);
    EXPECT_EQ(loaded.find("libSDL2_mixer"), std::string::npos);
}

TEST_F(ZavrelBinary, BadOptionsExitWithTwo) {
    std::string out;
    EXPECT_EQ(Run("--no-such-thing", &out), 2);
    EXPECT_NE(out.find("unknown option"), std::string::npos);
    EXPECT_NE(out.find("Usage:"), std::string::npos);
    // Options that parse but name an unusable directory end with the same status as a misspelt
    // one.
    EXPECT_EQ(Run("--headless --frames 1 --assets " + (dir / "missing").string(), &out), 2);
    EXPECT_NE(out.find("is not a directory"), std::string::npos);

    std::filesystem::create_directories(dir);
    // A regular file stands where a parent directory is needed, so creation fails whatever rights
    // the user has; a directory without write permission would not stop root.
    std::ofstream(dir / "file") << "x";
    EXPECT_EQ(Run("--headless --frames 1 --data-dir " + (dir / "file" / "sub").string(), &out), 2);
    EXPECT_NE(out.find("cannot create"), std::string::npos);
    EXPECT_EQ(Run("--help", &out), 0);
    EXPECT_EQ(Run("--version", &out), 0);
    // The whole output has to match, so a stray log line or warning next to the version fails the
    // test too.
    EXPECT_TRUE(std::regex_match(out, std::regex("zavrel \\d+\\.\\d+\\.\\d+\n"))) << out;
    EXPECT_EQ(Run("-- stray", &out), 2);
    EXPECT_NE(out.find("unexpected operand 'stray'"), std::string::npos) << out;
    EXPECT_NE(out.find("Usage:"), std::string::npos);
}

} // namespace

namespace {

TEST_F(ZavrelBinary, FirstRunLeavesAPlayerRecord) {
    std::string out;
    ASSERT_EQ(Run("--headless --seconds 1 --data-dir " + dir.string(), &out), 0) << out;
    std::ifstream in(dir / "PlayerData.json");
    std::stringstream text;
    text << in.rdbuf();
    // Searches the raw text, so the check depends on the space the writer puts after the colon as
    // well as on the values.
    EXPECT_NE(text.str().find("\"level\": 1"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\"guideState\": 1"), std::string::npos);
}

// A record that cannot be parsed must not stop the game or be lost: the run still ends with 0, and
// the old bytes are found under another name.
TEST_F(ZavrelBinary, GarbageRecordIsKeptAsideAndTheGameStarts) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "PlayerData.json") << "{ this is not a record";
    std::string out;
    ASSERT_EQ(Run("--headless --seconds 1 --data-dir " + dir.string(), &out), 0) << out;
    bool keptAside = false;
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
        // Only the start of the name is fixed; whatever follows it is accepted here and then
        // looked up in the program's output.
        if (entry.path().filename().string().rfind("PlayerData.json.corrupt", 0) != 0) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        keptAside = text.str() == "{ this is not a record";
        EXPECT_NE(out.find(entry.path().filename().string()), std::string::npos) << "the error line names the file";
    }
    EXPECT_TRUE(keptAside) << out;
}

} // namespace

namespace {

TEST(CommandLine, ScreenshotNamesAFile) {
    auto r = Parse({"--headless", "--screenshot", "last.png"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.screenshot, "last.png");
    EXPECT_EQ(Parse({"--screenshot=x.png"}).options.screenshot, "x.png");
    // An empty name means that no screenshot was asked for, which is why an empty value on the
    // command line is refused below.
    EXPECT_EQ(Parse({}).options.screenshot, "");
    EXPECT_NE(Parse({"--screenshot"}).error.find("--screenshot needs a file name"), std::string::npos);
    EXPECT_NE(Parse({"--screenshot="}).error.find("--screenshot needs a file name"), std::string::npos);
}

// Width and height of a PNG file; zero when it cannot be read.
std::pair<int, int> PngSize(const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return {0, 0};
    std::pair<int, int> size{s->w, s->h};
    SDL_FreeSurface(s);
    return size;
}

TEST_F(ZavrelBinary, HeadlessScreenshotIsThePictureOfTheLastFrame) {
    std::string out;
    std::string shot = (dir / "shot.png").string();
    // The picture goes into the data directory, which does not exist yet: it can be written only
    // because the program creates that directory first.
    ASSERT_EQ(Run("--headless --frames 3 --screenshot " + shot + " --data-dir " + dir.string(), &out), 0) << out;
    ASSERT_TRUE(std::filesystem::exists(shot)) << out;
    EXPECT_GT(std::filesystem::file_size(shot), 1000u) << "not a blank picture";
    // Without a window the picture has the canvas's own size.
    EXPECT_EQ(PngSize(shot), (std::pair<int, int>{720, 1280}));
    EXPECT_NE(out.find("after 3 frames"), std::string::npos) << out;

    // The folder `none` is missing and is not created for the picture. The status is 1, unlike the
    // 2 for bad options: the command line was fine, the run was not.
    EXPECT_EQ(
        Run("--headless --frames 1 --screenshot " + (dir / "none" / "x.png").string() + " --data-dir " + dir.string(),
            &out),
        1)
        << "a screenshot that cannot be written fails the run";
}

// Keeps only the presses, in order of arrival; the other handlers are empty because the interface
// demands them.
struct PointerLog : engine::IPointerSink {
    std::vector<engine::Vec2> downs;
    void OnPointerDown(engine::Vec2 p) override { downs.push_back(p); }
    void OnPointerUp(engine::Vec2) override {}
    void OnPointerMove(engine::Vec2) override {}
    void OnWheel(float) override {}
    void OnTextInput(const std::string&) override {}
    void OnKey(engine::Key, bool) override {}
    void OnPaste(const std::string&) override {}
};

// While it lives, the player's input and focus reach the game only as the
// test pushes them. On a shared display (tests run side by side on one
// virtual screen) other programs' windows come and go under the real pointer,
// and the window system then sends this window crossing moves and focus
// changes of its own, at any frame.
class OnlyPushedInput {
public:
    // Remembers the filter in place before, with its data, so that the destructor can put it back.
    // SDL is given the address of this object, which therefore must not move while it is
    // installed.
    OnlyPushedInput() {
        SDL_GetEventFilter(&before, &beforeData);
        SDL_SetEventFilter(&Filter, this);
    }
    ~OnlyPushedInput() { SDL_SetEventFilter(before, beforeData); }
    OnlyPushedInput(const OnlyPushedInput&) = delete;
    OnlyPushedInput& operator=(const OnlyPushedInput&) = delete;

    // The filter runs inside SDL_PushEvent, so it knows these are the test's.
    void Push(SDL_Event event) {
        pushing = true;
        SDL_PushEvent(&event);
        pushing = false;
    }

private:
    // SDL drops an event when this returns 0 and queues it on 1. Of the window events only the two
    // focus changes are dropped: size changes must get through, as the test waits for the window
    // to be resized.
    static int SDLCALL Filter(void* self, SDL_Event* event) {
        if (static_cast<OnlyPushedInput*>(self)->pushing) return 1;
        switch (event->type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT: return 0;
        case SDL_WINDOWEVENT: {
            const Uint8 what = event->window.event;
            return what == SDL_WINDOWEVENT_FOCUS_GAINED || what == SDL_WINDOWEVENT_FOCUS_LOST ? 0 : 1;
        }
        default: return 1;
        }
    }

    SDL_EventFilter before = nullptr;
    void* beforeData = nullptr;
    bool pushing = false;
};

// Runs only where a display is present (scripts/test.sh provides a virtual one).
TEST(WindowRun, ClicksFocusAndClosingReachTheGame) {
    zavrel::Options options;
    if (!zavrel::WantsWindow(options)) GTEST_SKIP() << "no display";
    // The process id keeps runs on the same machine from overwriting each other's picture.
    std::filesystem::path shot =
        std::filesystem::temp_directory_path() / ("zavrel-window-" + std::to_string(::getpid()) + ".png");
    options.screenshot = shot.string();

    engine::Engine engine;
    // A bright canvas, so the picture shows where it sits between the bars.
    engine::UISystem::Of(engine).clearColor = {0.9f, 0.9f, 0.9f, 1};
    PointerLog pointer;
    engine::SetPointerSink(&pointer);
    // What a player does, a frame at a time, as the window system reports it.
    // The window manager takes its time over the resize on a busy machine:
    // the clicks wait until the window has its new size.
    int step = 0;
    // Zero means not reached yet; the check on `closedAt` after the run relies on it. The sizes
    // are saved as well, because the expected position is worked out only when the run is over.
    std::uint64_t sizedAt = 0, closedAt = 0;
    std::pair<int, int> sizeAtClick, drawnAtClick;
    std::optional<OnlyPushedInput> input;
    // Called once a frame, and takes at most one step each time, so that the engine handles what
    // was pushed before the next step looks at it. Steps: 0 asks for the new size, 1 and 2 wait
    // for it to settle, 3 and 4 follow the first and second press, 5 does nothing more. Everything
    // is captured by reference and has to outlive the run.
    engine::Connection player = engine.AddPhaseHandler(engine::FramePhase::Tweens, [&] {
        std::uint64_t frame = engine.TimeData().frameCount;
        SDL_Window* window = nullptr;
        // The run does not hand out its window, so it is looked up by title among SDL's first 63
        // ids.
        for (Uint32 id = 1; id < 64 && !window; ++id) {
            SDL_Window* w = SDL_GetWindowFromID(id);
            if (w && std::string(SDL_GetWindowTitle(w)) == "Zavrel") window = w;
        }
        // In a lambda this leaves only the handler: the frame goes on, and the checks after the
        // run are still made.
        ASSERT_NE(window, nullptr);
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        SDL_Event e{};
        if (step == 0) {
            // Set once the window exists, as opening it starts SDL's events.
            input.emplace();
            // Square: the canvas sits between bars.
            SDL_SetWindowSize(window, 600, 600);
            step = 1;
        } else if (step == 1 || step == 2) {
            // SDL takes the new size at once, but the window system may still
            // send the old one before it applies the new: wait until the
            // window's and the drawn size have both stayed at 600 for a few
            // frames, and start over if either moves.
            int drawnWidth = 0, drawnHeight = 0;
            if (SDL_Renderer* renderer = SDL_GetRenderer(window))
                SDL_GetRendererOutputSize(renderer, &drawnWidth, &drawnHeight);
            if (width != 600 || height != 600 || drawnWidth != 600 || drawnHeight != 600) {
                step = 1;
                return;
            }
            // The first frame with the right size starts the count. Seen at frame 20, it leaves
            // frames 21 to 24 waiting, and the press goes out at frame 25.
            if (step == 1) {
                sizedAt = frame;
                step = 2;
                return;
            }
            if (frame < sizedAt + 5) return;
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = width / 2;
            e.button.y = height / 2;
            input->Push(e);
            // The press is only queued so far. The sink stays installed until the next step, so
            // that the press still reaches it.
            step = 3;
        } else if (step == 3) {
            // With no sink installed the UI's input router gets the pointer.
            engine::SetPointerSink(nullptr);
            // The drawn size can differ from the window's on a scaled display, and the mapping
            // checked below needs both.
            SDL_GetRendererOutputSize(SDL_GetRenderer(window), &drawnAtClick.first, &drawnAtClick.second);
            sizeAtClick = {width, height};
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.button = SDL_BUTTON_LEFT;
            // Off the centre, so that a wrong scale or offset shows, yet inside the canvas: 720 by
            // 1280 fitted into 600 by 600 is 337.5 wide, which leaves bars of about 131 on the
            // left and right. No release follows, so the router must still report the pointer as
            // down at the end.
            e.button.x = 150;
            e.button.y = 150;
            input->Push(e);
            step = 4;
        } else if (step == 4) {
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = SDL_GetWindowID(window);
            // The loss of focus is queued ahead of the close in the same frame; the other way
            // round, the run could end before the engine had heard of it.
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            input->Push(e);
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            input->Push(e);
            closedAt = frame;
            step = 5;
        }
    });
    zavrel::WindowRunResult result;
    {
        testsupport::IgnoreSystemLibraryLeaks systemLibraries;
        // The frame limit ends a run whose window never settles. `closedAt` is then still 0, which
        // the check below reports.
        result = zavrel::RunInWindow(engine, options, [&] { return engine.TimeData().frameCount >= 300; });
    }
    input.reset();
    // Step 3 already does this, but a run cut short may not have got that far, and the sink is a
    // local object.
    engine::SetPointerSink(nullptr);

    EXPECT_EQ(result, zavrel::WindowRunResult::Finished);
    EXPECT_TRUE(engine.QuitRequested());
    ASSERT_GT(closedAt, 0u) << "the window never took its new size";
    // The handler noted the frame in which it pushed the close, and the counter must not have
    // moved since.
    EXPECT_EQ(engine.TimeData().frameCount, closedAt) << "a close ends the run before another frame";
    EXPECT_FALSE(engine.HasFocus());
    // Exactly one: the second press was pushed after the sink had been taken out and must not show
    // up here.
    ASSERT_EQ(pointer.downs.size(), 1u);
    // The canvas has its origin in the middle. Half a window point is about 1 canvas unit at this
    // scale (0.5 / (600 / 1280) = 1.07), so the tolerance has to allow for more than that.
    EXPECT_NEAR(pointer.downs[0].x, 0, 3);
    EXPECT_NEAR(pointer.downs[0].y, 0, 3);
    engine::InputRouter& router = engine::UISystem::Of(engine).Input();
    EXPECT_TRUE(router.IsPointerDown());
    // Where the window's own mapping puts that point, at the sizes it had.
    const engine::PointerMapping mapping{
        {static_cast<float>(sizeAtClick.first), static_cast<float>(sizeAtClick.second)},
        {static_cast<float>(drawnAtClick.first), static_cast<float>(drawnAtClick.second)},
        {720, 1280}};
    // At 600 by 600 the x expected is about -319: (150.5 - 300) / (600 / 1280).
    engine::Vec2 expected = mapping.WindowToCanvas({150.5f, 150.5f}); // the middle of the point
    EXPECT_NEAR(router.PointerPosition().x, expected.x, 0.5f)
        << "window " << sizeAtClick.first << "x" << sizeAtClick.second << ", drawn " << drawnAtClick.first << "x"
        << drawnAtClick.second;
    EXPECT_NEAR(router.PointerPosition().y, expected.y, 0.5f);
    EXPECT_GT(engine.TimeData().unscaledDeltaTime, 0);
    // However long a frame took on a busy machine, the step handed to the game stops at 0.1
    // seconds; the tiny extra allows for rounding.
    EXPECT_LE(engine.TimeData().unscaledDeltaTime, 0.1 + 1e-9);
    SDL_Surface* picture = IMG_Load(shot.string().c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    // Whatever format the file was loaded in, this gives three bytes a pixel in a known order,
    // which `brightness` counts on.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(picture);
    EXPECT_EQ(rgb->w, 600);
    EXPECT_EQ(rgb->h, 600);
    // The sum of the three channels, 0 to 765. Rows are found by `pitch`, as SDL may pad them
    // beyond three bytes a pixel.
    auto brightness = [&](int x, int y) {
        const auto* p = static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 3;
        return p[0] + p[1] + p[2];
    };
    // x = 10 lies within the left bar, which must be purely black. The second point is near the
    // top of the canvas, where the clear colour alone gives about 690 (0.9 of 255, three times);
    // the low limit leaves room for rounding.
    EXPECT_EQ(brightness(10, 300), 0) << "a bar";
    EXPECT_GT(brightness(300, 20), 100) << "the canvas";
    SDL_FreeSurface(rgb);
    std::filesystem::remove(shot);
}

} // namespace

namespace {

// A script cannot be given together with a frame count or a number of seconds, whichever comes
// first on the command line. Naming `--headless` as well is allowed, though the script already
// implies it.
TEST(CommandLine, ScriptRunsHeadless) {
    auto r = Parse({"--script", "demo.script"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.script, "demo.script");
    EXPECT_TRUE(r.options.headless) << "a script implies --headless";
    EXPECT_EQ(Parse({"--script=a.script", "--headless"}).options.script, "a.script");
    EXPECT_NE(Parse({"--script"}).error.find("--script needs a file name"), std::string::npos);
    EXPECT_NE(Parse({"--script", "a", "--frames", "3"}).error.find("cannot be combined"), std::string::npos);
    EXPECT_NE(Parse({"--seconds", "1", "--script", "a"}).error.find("cannot be combined"), std::string::npos);
}

} // namespace
