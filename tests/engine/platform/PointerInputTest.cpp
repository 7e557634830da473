/*
 * Feeds hand-made SDL events to the input code and checks what reaches the UI, without opening a
 * window. Positions go from window points through drawable pixels to canvas units, and
 * ForwardInputEvent then calls one method of a sink, or returns false for an event it has no use
 * for. Recording stands in as the sink and writes the calls down in order, so one comparison
 * covers both what arrived and what did not. Key codes are also checked on their own through
 * KeyFromSdl.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <optional>

#include "engine/platform/Clipboard.h"
#include "engine/platform/PointerSink.h"
#include "engine/platform/sdl/SdlInput.h"

namespace {

using engine::Vec2;

// Calls of every kind go into calls, but points gets an entry just for down, up and move, so the
// indexes of the two lists differ. The wheel amount is cut to a whole number, which suits the
// whole steps used here.
struct Recording : engine::IPointerSink {
    std::vector<std::string> calls;
    std::vector<Vec2> points;
    void OnPointerDown(Vec2 p) override { Add("down", p); }
    void OnPointerUp(Vec2 p) override { Add("up", p); }
    void OnPointerMove(Vec2 p) override { Add("move", p); }
    void OnWheel(float amount) override { calls.push_back("wheel " + std::to_string(static_cast<int>(amount))); }
    void OnTextInput(const std::string& text) override { calls.push_back("text " + text); }
    void OnKey(engine::Key key, bool repeat) override {
        calls.push_back("key " + std::to_string(static_cast<int>(key)) + (repeat ? " repeat" : ""));
    }
    void OnPaste(const std::string& text) override { calls.push_back("paste " + text); }
    void Add(const char* what, Vec2 p) {
        calls.push_back(what);
        points.push_back(p);
    }
};

SDL_Event Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    // Zeroed first, so fields a test does not set have a known value.
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The canvas has its origin in the middle and y upwards, so window (0, 0) is (-360, 640) in the
// reference shape. A point on a bar is not clamped: in the square window the scale is 0.625 and
// the bar 175 wide, so x 0 becomes (0 - 175) / 0.625 - 360 = -640.
TEST(PointerInput, WindowPointsMapThroughDensityAndLetterbox) {
    struct Case {
        const char* name;
        engine::PointerMapping mapping;
        Vec2 point;
        Vec2 canvas;
    };
    const std::vector<Case> cases{
        {"reference shape", {{720, 1280}, {720, 1280}}, {360, 640}, {0, 0}},
        {"top-left corner", {{720, 1280}, {720, 1280}}, {0, 0}, {-360, 640}},
        // 450 x 800 points drawn as 900 x 1600 pixels: 1.25 pixels per unit.
        {"high density", {{450, 800}, {900, 1600}}, {450, 0}, {360, 640}},
        // A square window: the canvas is 450 wide between bars 175 wide.
        {"bars at the sides", {{800, 800}, {800, 800}}, {175, 800}, {-360, -640}},
        {"on a bar", {{800, 800}, {800, 800}}, {0, 400}, {-640, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec2 got = c.mapping.WindowToCanvas(c.point);
        EXPECT_NEAR(got.x, c.canvas.x, 0.01f);
        EXPECT_NEAR(got.y, c.canvas.y, 0.01f);
    }
}

TEST(PointerInput, EventsReachTheSinkInCanvasUnits) {
    engine::PointerMapping mapping{{360, 640}, {720, 1280}};
    Recording sink;
    EXPECT_TRUE(engine::ForwardInputEvent(Button(SDL_MOUSEBUTTONDOWN, 180, 320), mapping, sink));
    // Must leave no trace in the sink: a second "down" would break the list compared at the end.
    EXPECT_FALSE(engine::ForwardInputEvent(Button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT), mapping, sink));
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 0;
    move.motion.y = 639;
    engine::ForwardInputEvent(move, mapping, sink);
    engine::ForwardInputEvent(Button(SDL_MOUSEBUTTONUP, 0, 639), mapping, sink);

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 2;
    // Flipped means SDL reports the amount with the opposite sign, so 2 has to arrive as -2.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    engine::ForwardInputEvent(wheel, mapping, sink);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "é");
    engine::ForwardInputEvent(text, mapping, sink);
    // This one event is reused for all the key presses below, so a field keeps its value until it
    // is set again; repeat has to be cleared after the M key.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    engine::ForwardInputEvent(key, mapping, sink);
    key.key.keysym.sym = SDLK_m;
    key.key.repeat = 1;
    engine::ForwardInputEvent(key, mapping, sink);
    key.key.repeat = 0;
    key.key.keysym.sym = SDLK_LSHIFT;
    EXPECT_FALSE(engine::ForwardInputEvent(key, mapping, sink)) << "a key the UI ignores";
    engine::SetClipboardText("pasted@mail.com");
    key.key.keysym.sym = SDLK_v;
    // Ctrl+V and Shift+Insert both paste the clipboard text, and neither may also arrive as a key
    // press, which the expected list would show as an extra entry.
    key.key.keysym.mod = KMOD_LCTRL;
    engine::ForwardInputEvent(key, mapping, sink);
    key.key.keysym.sym = SDLK_INSERT;
    key.key.keysym.mod = KMOD_RSHIFT;
    engine::ForwardInputEvent(key, mapping, sink);
    SDL_Event other{};
    other.type = SDL_JOYAXISMOTION;
    EXPECT_FALSE(engine::ForwardInputEvent(other, mapping, sink));

    EXPECT_EQ(sink.calls,
              (std::vector<std::string>{"down", "move", "up", "wheel -2", "text é",
                                        "key " + std::to_string(static_cast<int>(engine::Key::Backspace)),
                                        "key " + std::to_string(static_cast<int>(engine::Key::M)) + " repeat",
                                        "paste pasted@mail.com", "paste pasted@mail.com"}));
    // The entries are indexed below, so a missing one has to stop the test here.
    ASSERT_EQ(sink.points.size(), 3u);
    // The middle of the point under the pointer: half a point is a unit here.
    EXPECT_NEAR(sink.points[0].x, 1, 0.01f);
    // One point is two units in this mapping, and the half point moves the position to the middle:
    // 180.5 * 2 - 360 = 1 across and 640 - 320.5 * 2 = -1 up. In the same way the release at (0,
    // 639) gives (-359, -639).
    EXPECT_NEAR(sink.points[0].y, -1, 0.01f);
    EXPECT_NEAR(sink.points[2].x, -359, 0.01f);
    EXPECT_NEAR(sink.points[2].y, -639, 0.01f);
}

// The layout's meaning of a key decides, and keys the UI has no use for
// (modifiers, media keys) are dropped.
TEST(SdlKeys, MapToTheUiKeysByMeaning) {
    struct Case {
        int sdl;
        std::optional<engine::Key> key;
    };
    // Several SDL keys may share one UI key, as both Enter keys do. An empty optional means the
    // key is dropped, which holds for the digit 0 and for F13, just past the last function key the
    // UI knows here.
    const Case cases[] = {
        {SDLK_ESCAPE, engine::Key::Escape},
        {SDLK_RETURN, engine::Key::Enter},
        {SDLK_KP_ENTER, engine::Key::Enter},
        {SDLK_BACKSPACE, engine::Key::Backspace},
        {SDLK_a, engine::Key::A},
        {SDLK_m, engine::Key::M},
        {SDLK_z, engine::Key::Z},
        {SDLK_F1, engine::Key::F1},
        {SDLK_F11, engine::Key::F11},
        {SDLK_F12, engine::Key::F12},
        {SDLK_SPACE, engine::Key::Space},
        {SDLK_LSHIFT, std::nullopt},
        {SDLK_F13, std::nullopt},
        {SDLK_AUDIOMUTE, std::nullopt},
        {SDLK_0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.sdl));
        EXPECT_EQ(engine::KeyFromSdl(c.sdl), c.key);
    }
}

} // namespace
