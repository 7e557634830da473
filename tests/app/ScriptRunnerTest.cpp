/*
 * Checks the script language from three sides: parsing alone, running parsed commands against a
 * small hand-built canvas, and playing whole scripts with the real binary. Parser tests look at
 * the command list or at the error that replaces it. Runner tests share a fixture whose world
 * lasts for the whole test while every run gets a new runner, so clicks, typed text and frame
 * counts carry over from one script to the next. Fake hooks stand in for the game where a command
 * needs one. The binary tests keep one folder per test, so a later run finds what an earlier one
 * saved.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../engine/ui/UiTestSupport.h"
#include "app/Script.h"
#include "app/ScriptHooks.h"
#include "app/ScriptRunner.h"
#include "engine/core/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/HitTester.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/KeyShortcut.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "support/TestWorld.h"

using engine::SceneObject;
using engine::Vec2;
using zavrel::ParseScript;
using zavrel::ScriptCommand;

namespace {

// Feeds one script holding a byte order mark, a comment, a blank line, indentation and a CRLF
// ending, then checks the fields each command fills. The 18 lines give 16 commands, because the
// comment and the blank line produce none.
TEST(ScriptParse, CommandsAndTheirArguments) {
    auto parsed = ParseScript("\xEF\xBB\xBF# boot\n"
                              "\n"
                              "  frames 5\r\n"
                              "wait 1.5\n"
                              "click MainUIWindow//btn_rain\n"
                              "tap 100 1200\n"
                              "type UIRoot//inviteInput  ab cd  \n"
                              "clock +3600\n"
                              "clock -60\n"
                              "plugin onStuffTurnChanged false\n"
                              "plugin onPluginInitSuccess\n"
                              "ads unready\n"
                              "expect-text MainUIWindow//txt_currLv Lv.2 of 10\n"
                              "expect-text //txt_empty\n"
                              "expect-active //PrizeWindow false\n"
                              "screenshot shots/main screen.png\n"
                              "dump state.json\n"
                              "quit\n",
                              "t.script");
    ASSERT_EQ(parsed.error, "");
    const auto& c = parsed.script.commands;
    // This must be an assertion that stops the test, since the checks below index up to c[15].
    ASSERT_EQ(c.size(), 16u);
    using Kind = ScriptCommand::Kind;
    EXPECT_EQ(c[0].kind, Kind::Frames);
    EXPECT_EQ(c[0].line, 3) << "blank and comment lines still count";
    EXPECT_EQ(c[0].frames, 5);
    EXPECT_DOUBLE_EQ(c[1].seconds, 1.5);
    EXPECT_EQ(c[2].path, "MainUIWindow//btn_rain");
    EXPECT_DOUBLE_EQ(c[3].x, 100);
    EXPECT_DOUBLE_EQ(c[3].y, 1200);
    EXPECT_EQ(c[4].path, "UIRoot//inviteInput");
    EXPECT_EQ(c[4].text, "ab cd") << "the rest of the line, spaces around it dropped";
    EXPECT_DOUBLE_EQ(c[5].seconds, 3600);
    EXPECT_DOUBLE_EQ(c[6].seconds, -60);
    EXPECT_EQ(c[7].name, "onStuffTurnChanged");
    EXPECT_EQ(c[7].text, "false");
    EXPECT_EQ(c[8].text, "");
    EXPECT_FALSE(c[9].flag);
    EXPECT_EQ(c[10].text, "Lv.2 of 10");
    EXPECT_EQ(c[11].text, "");
    EXPECT_EQ(c[12].kind, Kind::ExpectActive);
    EXPECT_FALSE(c[12].flag);
    EXPECT_EQ(c[13].text, "shots/main screen.png");
    EXPECT_EQ(c[14].kind, Kind::Dump);
    EXPECT_EQ(c[15].kind, Kind::Quit);
    // The title holds the command and its path but not the expected value, so the "false" from the
    // script is absent here.
    EXPECT_EQ(c[12].Title(), "expect-active //PrizeWindow");

    // Keys by name, in any case.
    auto keys = ParseScript("key Escape\nkey f11\nkey m\nkey Esc\n", "k.script");
    ASSERT_EQ(keys.error, "");
    ASSERT_EQ(keys.script.commands.size(), 4u);
    EXPECT_EQ(keys.script.commands[0].key, engine::Key::Escape);
    EXPECT_EQ(keys.script.commands[1].key, engine::Key::F11);
    EXPECT_EQ(keys.script.commands[2].key, engine::Key::M);
    EXPECT_EQ(keys.script.commands[3].key, engine::Key::Escape);
    EXPECT_EQ(keys.script.commands[1].Title(), "key F11") << "messages name the key as the table spells it";
}

// Each bad line is parsed in the middle of good ones. Some cases give the full message and others
// only its telling part, so the position is checked separately for all of them.
TEST(ScriptParse, ErrorsNameTheLine) {
    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"clik btn", "t.script:3: unknown command 'clik'"},
        {"wait", "t.script:3: wait needs a number of seconds"},
        {"wait -1", "not '-1'"},
        {"wait 2s", "not '2s'"},
        {"wait nan", "not 'nan'"},
        {"frames 1.5", "t.script:3: frames needs a whole number"},
        {"frames 3 4", "unexpected '4'"},
        {"click", "click needs a PATH"},
        {"click UIRoot/", "t.script:3: click: bad path 'UIRoot/' ends with '/'"},
        {"click a///b", "empty name"},
        {"tap 10", "tap needs two numbers"},
        {"tap 721 10", "outside the 720x1280 screen"},
        {"tap 10 -1", "outside"},
        {"type //field", "type needs a TEXT"},
        {"key", "key needs a key NAME"},
        {"key Hyper", "unknown key 'Hyper'"},
        {"key Escape now", "unexpected 'now'"},
        {"clock", "clock needs a signed number"},
        {"clock +-5", "clock needs a signed number"},
        {"plugin", "plugin needs a MESSAGE"},
        {"ads maybe", "ads takes ready or unready"},
        {"expect-active //x yes", "takes true or false"},
        {"expect-active //x", "takes true or false"},
        {"expect-text", "expect-text needs a PATH"},
        {"screenshot", "screenshot needs a FILE"},
        {"dump", "dump needs a FILE"},
        {"quit now", "unexpected 'now'"},
    };
    for (const Case& c : cases) {
        auto parsed = ParseScript(std::string("frames 1\n# fine so far\n") + c.line + "\nframes 2\n", "t.script");
        EXPECT_NE(parsed.error.find(c.says), std::string::npos) << c.line << " -> " << parsed.error;
        // rfind with position 0 can match only at the start, which makes this a prefix test rather
        // than a search.
        EXPECT_EQ(parsed.error.rfind("t.script:3: ", 0), 0u) << parsed.error;
        EXPECT_TRUE(parsed.script.commands.empty()) << "nothing of a bad script runs";
    }
    // A file that cannot be read has no line to blame, so its message carries the path alone.
    auto missing = zavrel::LoadScript("no/such/file.script");
    EXPECT_EQ(missing.error, "no/such/file.script: cannot read the script");
}

// What the game would answer, recorded.
class FakeHooks : public zavrel::ScriptHooks {
public:
    // Tests must give this name to the object that is to receive plug-in messages, as the runner's
    // failure texts name it too.
    std::string PluginReceiver() const override { return "Receiver"; }
    // Each call is appended rather than overwriting a flag, so a test can check both the values
    // and their order.
    void SetAdFill(bool ready) override { fills.push_back(ready); }
    nlohmann::ordered_json PlayerRecord() override { return {{"level", 3}, {"money", 1.5}}; }
    nlohmann::ordered_json OpenWindows() override {
        // The explicit array() keeps this a list holding one window object, which is what lets the
        // dump test read state["windows"][0].
        return nlohmann::ordered_json::array({{{"name", "MainUIWindow"}, {"status", "Active"}, {"active", true}}});
    }
    nlohmann::ordered_json Panels() override { return {{"PrizeWindow", false}}; }
    std::vector<bool> fills;
};

// Takes plug-in messages as the game's receiver does.
class Receiver : public engine::Component {
public:
    Receiver() {
        RegisterMessage("onStuffTurnChanged", [this](const std::string& a) {
            received.push_back(a);
            // The frame is stored along with the argument so that a test can tell a queued
            // delivery from one made at once.
            frame = engine::Time::FrameCount();
        });
    }
    std::vector<std::string> received;
    std::uint64_t frame = 0;
};

// A canvas of the reference size with a button (and its label), a title, an
// input field, a button under a blocker and an inactive button.
class ScriptRunnerTest : public ::testing::Test {
protected:
    // Positions are offsets from the middle of a 720x1280 canvas with y pointing up, while tap
    // counts from the top left with y pointing down. An offset (x, y) is therefore the tap (360 +
    // x, 640 - y), and btn_corner at (-260, 540) is reached by tap 100 100.
    ScriptRunnerTest() {
        canvas = world.engine->GetScene().CreateObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::CanvasScaler>();
        canvas->AddComponent<engine::HitTester>();

        button = Button("btn_ok", {0, 0}, okClicks);
        // With its raycast target off, the label lets a click through to the button beneath it.
        // Left on, the text itself would be a candidate for the hit.
        Node("label", {0, 0}, {200, 60}, button)->AddComponent<engine::Text>()->SetRaycastTarget(false);
        // Near the top-left corner: 100, 100 from it on the screen.
        Button("btn_corner", {-260, 540}, cornerClicks);
        title = Node("txt_title", {0, 300}, {400, 80})->AddComponent<engine::Text>();
        title->SetText("Lv.1");

        SceneObject* box = Node("field", {0, -300}, {400, 60});
        box->AddComponent<engine::Image>();
        field = box->AddComponent<engine::InputField>();
        auto* fieldText = Node("text", {0, 0}, {380, 50}, box)->AddComponent<engine::Text>();
        fieldText->SetRaycastTarget(false);
        // The input field shows its text through this component, so it must be linked before a
        // test reads field/text.
        field->textComponent = engine::Handle<engine::Text>(fieldText);

        Button("btn_under", {200, -500}, underClicks);
        // The blocker shares the button's centre and is larger, 300x150 against 200x80, so it
        // hides all of it. It is created after the button, and its image is what takes the hit.
        Node("blocker", {200, -500}, {300, 150})->AddComponent<engine::Image>();
        Button("btn_off", {-200, -500}, offClicks)->SetActive(false);
        // This frame is run before any test body starts, so tests that compare frame counts must
        // read Frame() themselves first instead of assuming zero.
        world.Frames(1);
    }

    SceneObject* Node(const std::string& name, Vec2 centre, Vec2 size, SceneObject* parent = nullptr) {
        // Without a parent the node goes directly under the canvas, which is why test paths begin
        // with Canvas/.
        return uitest::PlaceNode(world.engine->GetScene(), name, centre, size, parent ? parent : canvas);
    }
    SceneObject* Button(const std::string& name, Vec2 centre, int& clicks) {
        SceneObject* o = Node(name, centre, {200, 80});
        o->AddComponent<engine::Image>();
        // The handler keeps a reference to the counter, so the counter must outlive the button.
        // The fixture passes its own members for this reason.
        o->AddComponent<engine::Button>()->onClick.Connect([&clicks] { ++clicks; }).Detach();
        return o;
    }

    // Runs the script text; the exit code.
    int Run(const std::string& text, zavrel::ScriptHooks* withHooks = nullptr) {
        // Only scripts that parse belong here. A parse error is reported as a test failure, and
        // scripts meant to be rejected go to ParseScript directly.
        auto parsed = ParseScript(text, "t.script");
        EXPECT_EQ(parsed.error, "");
        // A new runner replaces the last one, so Failure() and QuitByScript() speak only of the
        // latest run. The engine is the same one throughout, and its state is not reset. Null
        // hooks mean that no game is attached.
        runner = std::make_unique<zavrel::ScriptRunner>(*world.engine, 1.0 / 60, withHooks);
        return runner->Run(parsed.script);
    }
    std::string Failure() const { return runner->Failure(); }
    std::uint64_t Frame() const { return world.engine->TimeData().frameCount; }

    // Members are destroyed in reverse order, so the runner goes first and the world last. Keep
    // the world above the runner, which is built on its engine, and the hooks above it as well.
    testsupport::TestWorld world;
    SceneObject* canvas = nullptr;
    SceneObject* button = nullptr;
    engine::Text* title = nullptr;
    engine::InputField* field = nullptr;
    int okClicks = 0, cornerClicks = 0, underClicks = 0, offClicks = 0;
    FakeHooks hooks;
    std::unique_ptr<zavrel::ScriptRunner> runner;
};

TEST_F(ScriptRunnerTest, ClickGoesThroughHitTestingAndRunsAFrame) {
    std::uint64_t before = Frame();
    // The second click aims at the label, and the count of 2 shows that it ends up at the button
    // that holds it. Each click costs one frame, hence before + 2.
    EXPECT_EQ(Run("click Canvas/btn_ok\nclick btn_ok/label\n"), 0) << Failure();
    EXPECT_EQ(okClicks, 2) << "the label takes no clicks; its button does";
    EXPECT_EQ(Frame(), before + 2);
}

TEST_F(ScriptRunnerTest, ClickFailsWithWhatWasThere) {
    struct Case {
        const char* script;
        const char* failure;
    };
    // The three cases separate a target that is covered, one that is found but inactive, and one
    // that does not exist. The covered case also shows that the message gives the canvas position
    // of the click and the path of the object hit instead.
    const Case cases[] = {
        {"frames 1\nclick //btn_under\n",
         "t.script:2: click //btn_under: covered: the click at (200, -500) hit Canvas/blocker"},
        {"click //btn_off\n", "t.script:1: click //btn_off: it is inactive"},
        {"click //btn_nothing\n", "t.script:1: click //btn_nothing: nothing found at this path"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.script), 1) << c.script;
        EXPECT_EQ(Failure(), c.failure);
    }
    // Neither button may have been pressed on the way to the failure. A sum of zero proves both,
    // since the counters only go up.
    EXPECT_EQ(underClicks + offClicks, 0);
}

TEST_F(ScriptRunnerTest, TapReadsLikeAScreenshotFromTheTopLeft) {
    // By the fixture's mapping, 360 640 is the canvas centre and so btn_ok, while 700 20 is the
    // offset (340, 620), where nothing stands. A tap on empty space is not an error, unlike a
    // click whose path finds nothing.
    EXPECT_EQ(Run("tap 100 100\ntap 360 640\ntap 700 20\n"), 0) << Failure();
    EXPECT_EQ(cornerClicks, 1);
    EXPECT_EQ(okClicks, 1);
}

TEST_F(ScriptRunnerTest, TypeFocusesTheFieldByAClick) {
    // The second type command adds to the text already there, so "hello world" and "!" join into
    // one value. Nothing is cleared when the field is focused again.
    EXPECT_EQ(Run("type Canvas/field hello world\ntype Canvas/field !\n"), 0) << Failure();
    EXPECT_EQ(field->GetText(), "hello world!");
    EXPECT_EQ(Run("expect-text //field/text hello world!\n"), 0) << Failure();

    EXPECT_EQ(Run("type Canvas/btn_ok x\n"), 1);
    EXPECT_EQ(Failure(), "t.script:1: type Canvas/btn_ok: it has no InputField");
}

TEST_F(ScriptRunnerTest, KeysGoThroughTheKeyboardPathAndRunAFrame) {
    button->AddComponent<engine::KeyShortcut>()->key = engine::Key::Enter;
    std::vector<engine::Key> heard;
    // This signal hears a key only if neither a focused field nor a shortcut used it, so Enter
    // must be missing from the list and F11 present.
    engine::UISystem::Of(*world.engine).Input().keyPressed.Connect([&](engine::Key k) { heard.push_back(k); }).Detach();
    std::uint64_t before = Frame();
    EXPECT_EQ(Run("key Enter\nkey F11\n"), 0) << Failure();
    EXPECT_EQ(okClicks, 1) << "Enter pressed the button bound to it";
    EXPECT_EQ(heard, std::vector<engine::Key>{engine::Key::F11}) << "a key nothing took goes to the game";
    EXPECT_EQ(Frame(), before + 2);

    // A focused field takes the key, as it does from the keyboard.
    EXPECT_EQ(Run("type Canvas/field ab\nkey Backspace\nkey Enter\n"), 0) << Failure();
    EXPECT_EQ(field->GetText(), "a");
    EXPECT_EQ(okClicks, 1);
}

TEST_F(ScriptRunnerTest, ExpectTextShowsBothTexts) {
    EXPECT_EQ(Run("expect-text Canvas/txt_title Lv.1\n"), 0) << Failure();
    EXPECT_EQ(Run("frames 2\n\nexpect-text Canvas/txt_title Lv.2\nframes 100\n"), 1);
    EXPECT_EQ(Failure(), "t.script:3: expect-text Canvas/txt_title: expected \"Lv.2\", got \"Lv.1\"");
    EXPECT_EQ(Run("expect-text Canvas/btn_ok OK\n"), 1);
    EXPECT_EQ(Failure(), "t.script:1: expect-text Canvas/btn_ok: it has no Text");
}

TEST_F(ScriptRunnerTest, ExpectActiveLooksAtTheHierarchy) {
    EXPECT_EQ(Run("expect-active //btn_ok true\nexpect-active //btn_off false\n"), 0) << Failure();
    // Only the parent is switched off. The label's own flag is untouched, yet it counts as
    // inactive, and the message names the ancestor responsible.
    button->SetActive(false);
    EXPECT_EQ(Run("expect-active //btn_ok/label true\n"), 1);
    EXPECT_EQ(Failure(),
              "t.script:1: expect-active //btn_ok/label: expected true, got false (Canvas/btn_ok is inactive)");
    EXPECT_EQ(Run("expect-active //btn_ok/label false\n"), 0) << "found although inactive";
}

TEST_F(ScriptRunnerTest, WaitAndFramesStepTheFixedStep) {
    std::uint64_t start = Frame();
    double time = world.engine->TimeData().time;
    // At 60 steps a second, wait 0.5 takes 30 frames and frames 7 adds 7, while the two zero
    // commands add none. That makes 37 frames, or 37/60 of a second of game time.
    EXPECT_EQ(Run("wait 0.5\nframes 7\nwait 0\nframes 0\n"), 0) << Failure();
    EXPECT_EQ(Frame(), start + 30 + 7);
    EXPECT_NEAR(world.engine->TimeData().time - time, 37.0 / 60, 1e-9);

    zavrel::ScriptRunner coarse(*world.engine, 0.1);
    start = Frame();
    EXPECT_EQ(coarse.Run(ParseScript("wait 1\n", "t.script").script), 0);
    // Ten additions of 0.1 in floating point come to slightly less than 1, so a plain "until the
    // sum reaches 1" could run an eleventh frame. The count must be exactly ten.
    EXPECT_EQ(Frame(), start + 10) << "ten steps of 0.1 s are one second";
}

TEST_F(ScriptRunnerTest, WaitFailsWhenGameTimeStandsStill) {
    // Waiting is measured in game time, which cannot advance at scale 0. The command has to fail
    // here, as otherwise it would never end.
    world.engine->TimeData().timeScale = 0;
    EXPECT_EQ(Run("wait 1\n"), 1);
    EXPECT_EQ(Failure(), "t.script:1: wait: game time stands still (time scale 0)");
}

TEST_F(ScriptRunnerTest, ClockMovesBothWays) {
    std::int64_t start = engine::Clock::UtcTicks();
    EXPECT_EQ(Run("clock +86400\nclock -3600\n"), 0);
    // 86400 - 3600 = 82800 seconds. The comparison is exact, so nothing but the script may move
    // the clock between the two readings.
    EXPECT_EQ(engine::Clock::UtcTicks() - start, 82'800 * engine::Clock::TicksPerSecond);
}

TEST_F(ScriptRunnerTest, PluginMessagesArriveThroughTheQueue) {
    // The object's name must equal what FakeHooks::PluginReceiver() returns, as the runner finds
    // the receiver by it.
    auto* receiver = world.engine->GetScene().CreateObject("Receiver")->AddComponent<Receiver>();
    std::uint64_t before = Frame();
    EXPECT_EQ(Run("plugin onStuffTurnChanged false\n", &hooks), 0) << Failure();
    EXPECT_EQ(receiver->received, (std::vector<std::string>{"false"}));
    EXPECT_EQ(receiver->frame, before + 1) << "delivered in the next frame's queue step";

    EXPECT_EQ(Run("plugin onNoSuchThing 1\n", &hooks), 1);
    EXPECT_EQ(Failure(), "t.script:1: plugin: nothing on Receiver takes the message onNoSuchThing");
    // An inactive receiver is reported differently from an unknown message. The count below stays
    // at 1, so the refused message was not delivered either.
    receiver->GetGameObject()->SetActive(false);
    EXPECT_EQ(Run("plugin onStuffTurnChanged true\n", &hooks), 1);
    EXPECT_EQ(Failure(), "t.script:1: plugin: no active object named Receiver receives plug-in messages");
    EXPECT_EQ(receiver->received.size(), 1u);
}

TEST_F(ScriptRunnerTest, AdsSetTheFill) {
    EXPECT_EQ(Run("ads unready\nads ready\n", &hooks), 0);
    EXPECT_EQ(hooks.fills, (std::vector<bool>{false, true}));
}

TEST_F(ScriptRunnerTest, ScreenshotWritesAPngIntoNewFolders) {
    std::string file = world.data.File("shots/deep/main.png");
    EXPECT_EQ(Run("screenshot " + file + "\n"), 0) << Failure();
    std::string png = world.data.Read("shots/deep/main.png");
    // More than 8 bytes means that something follows the PNG signature checked next.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(ScriptRunnerTest, DumpWritesTheThreeParts) {
    EXPECT_EQ(Run("dump " + world.data.File("out/state.json") + "\n", &hooks), 0) << Failure();
    // The ordered type keeps the keys as written. Plain nlohmann::json would sort them to panels,
    // player, windows, and the order check below would fail.
    auto state = nlohmann::ordered_json::parse(world.data.Read("out/state.json"));
    std::vector<std::string> keys;
    for (auto& [key, value] : state.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"player", "windows", "panels"}));
    EXPECT_EQ(state["player"]["level"], 3);
    EXPECT_EQ(state["windows"][0]["status"], "Active");
    EXPECT_EQ(state["panels"]["PrizeWindow"], false);
}

// No hooks are passed, so each of these commands has nobody to ask and must fail with its position
// in the script. The wording after the position is left open.
TEST_F(ScriptRunnerTest, GameCommandsFailWithoutAGame) {
    for (const char* line : {"dump x.json", "ads ready", "plugin onStuffTurnChanged true"}) {
        EXPECT_EQ(Run(std::string(line) + "\n"), 1) << line;
        EXPECT_NE(Failure().find("t.script:1: "), std::string::npos) << Failure();
    }
}

TEST_F(ScriptRunnerTest, QuitStopsTheScript) {
    std::uint64_t start = Frame();
    // The last line could not pass, since the title reads "Lv.1", so exit code 0 shows that it was
    // skipped. The frame count shows the same for the 50 frames.
    EXPECT_EQ(Run("frames 2\nquit\nframes 50\nexpect-text Canvas/txt_title nope\n"), 0);
    EXPECT_TRUE(runner->QuitByScript());
    EXPECT_EQ(Frame(), start + 2);
}

TEST_F(ScriptRunnerTest, TheGameQuittingEndsTheScript) {
    // The button quits the game, as a menu's exit would.
    button->GetComponent<engine::Button>()->onClick.Connect([this] { world.engine->Quit(); }).Detach();
    // Whether the game's quitting counts as success depends on what is left. A remaining quit, or
    // nothing at all, gives 0, while a remaining check gives 1, blamed on the command during which
    // the game quit.
    EXPECT_EQ(Run("click //btn_ok\nquit\n"), 0) << Failure();
    EXPECT_EQ(Run("click //btn_ok\n"), 0) << Failure();
    EXPECT_EQ(Run("click //btn_ok\nexpect-text //txt_title Lv.1\n"), 1);
    EXPECT_EQ(Failure(), "t.script:1: click //btn_ok: the game quit before the rest of the script ran");
}

TEST_F(ScriptRunnerTest, InterruptStopsAsFailed) {
    auto parsed = ParseScript("frames 100\n", "t.script");
    zavrel::ScriptRunner stopped(*world.engine, 1.0 / 60);
    int frames = 0;
    // The callback returns true from its fourth call on, so the 100 frames are cut short. An
    // interrupted script counts as failed even though no command went wrong.
    stopped.SetInterrupt([&] { return ++frames > 3; });
    EXPECT_EQ(stopped.Run(parsed.script), 1);
    EXPECT_EQ(stopped.Failure(), "t.script:1: frames: interrupted");
}

// The real binary on the real game.
class ScriptBinary : public ::testing::Test {
protected:
    // The shell changes into the test's folder first, so relative paths in a script, such as
    // out/state.json, land there too. The data folder is kept between calls, and -1 means the game
    // did not exit normally.
    int Run(const std::string& script, std::string* output) {
        dir.Write("test.script", script);
        std::string command =
            "cd " + dir.path.string() + " && " + ZAVREL_BINARY + " --script test.script --data-dir data 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[4096];
        output->clear();
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output->append(buffer, n);
        int status = ::pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    testsupport::TempDir dir;
};

TEST_F(ScriptBinary, RunsToQuitAndDumpsTheGame) {
    std::string out;
    // The check after quit names an object that does not exist, so exit code 0 is possible only if
    // quit really ends the script.
    ASSERT_EQ(Run("# boot and look\nframes 5\ndump out/state.json\nquit\nexpect-text //nothing x\n", &out), 0) << out;
    auto state = nlohmann::ordered_json::parse(dir.Read("out/state.json"));
    EXPECT_EQ(state["player"]["level"], 1);
    EXPECT_TRUE(state["windows"].is_array());
    EXPECT_TRUE(state["panels"].is_object());
    // The record in the shape the game saves it: the same fields in the same order.
    auto keys = [](const nlohmann::ordered_json& o) {
        std::vector<std::string> names;
        for (auto& [key, value] : o.items()) names.push_back(key);
        return names;
    };
    EXPECT_EQ(keys(state["player"]), keys(nlohmann::ordered_json::parse(dir.Read("data/PlayerData.json"))));

    EXPECT_EQ(Run("frames 1\nexpect-active //NoSuchObject true\n", &out), 1);
    EXPECT_NE(out.find("test.script:2: expect-active //NoSuchObject: nothing found at this path"), std::string::npos)
        << out;
    // A script that cannot be parsed exits with 2, whereas one that starts and then fails exits
    // with 1, as in the run above.
    EXPECT_EQ(Run("frames 1\nfly away\n", &out), 2);
    EXPECT_NE(out.find("test.script:2: unknown command 'fly'"), std::string::npos) << out;
    EXPECT_EQ(out.find("Zavrel started"), std::string::npos) << "refused before the game starts";
}

// The keys on the real game, and what they change lasting into the next run.
TEST_F(ScriptBinary, KeysCloseAskToggleAndTheChoicesLastIntoTheNextRun) {
    std::string out;
    // The first Escape must leave the check-in window open. After the check-in is clicked, the
    // next Escape opens the quit window and another closes it, so the game goes on. M and F11 then
    // change the two settings read back below.
    ASSERT_EQ(Run("wait 3.5\n"
                  "expect-active DailyCheckWindow true\n"
                  "# the tutorial's light is on the check-in: Escape is refused\n"
                  "key Escape\n"
                  "expect-active DailyCheckWindow true\n"
                  "click DailyCheckWindow//checkDayBtn\n"
                  "wait 1\n"
                  "key Escape\n"
                  "expect-active //QuitWindow true\n"
                  "key Escape\n"
                  "expect-active //QuitWindow false\n"
                  "key M\n"
                  "key F11\n"
                  "quit\n",
                  &out),
              0)
        << out;
    auto settings = nlohmann::json::parse(dir.Read("data/settings.json"));
    EXPECT_EQ(settings["mute"], true);
    EXPECT_EQ(settings["fullScreen"], true);

    // The tutorial done, the next run opens the settings with a key and finds them.
    auto record = nlohmann::ordered_json::parse(dir.Read("data/PlayerData.json"));
    record["guideState"] = 9;
    dir.Write("data/PlayerData.json", record.dump(4));
    // The music still shows 100% while muted, so muting leaves the volume value alone. M then
    // switches mute off again, which the last check reads from disk. Enter in the quit window ends
    // the game, and as no command follows it, the exit code is 0.
    ASSERT_EQ(Run("wait 3.5\n"
                  "key S\n"
                  "wait 0.5\n"
                  "expect-text SettingsWindow//musicValue 100%\n"
                  "expect-active SettingsWindow//muteGou true\n"
                  "expect-active SettingsWindow//fullScreenGou true\n"
                  "key M\n"
                  "key Escape\n"
                  "wait 0.5\n"
                  "key Escape\n"
                  "expect-active //QuitWindow true\n"
                  "key Enter\n",
                  &out),
              0)
        << out;
    EXPECT_NE(out.find("The player quit the game"), std::string::npos) << out;
    EXPECT_EQ(nlohmann::json::parse(dir.Read("data/settings.json"))["mute"], false);
}

} // namespace
