#include <optional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/ui/InputField.h"
#include "engine/ui/KeyNames.h"
#include "engine/ui/KeyShortcut.h"

using namespace uitest;
using engine::Key;
using Result = engine::InputRouter::ShortcutResult;

namespace {

// Two windows on their own layers, each with a close button Escape presses,
// and a record of the keys that reached keyPressed.
class KeyShortcutTest : public UiWorld {
public:
    KeyShortcutTest() {
        lower = Layer("lower", 10);
        upper = Layer("upper", 20);
        // Apart, so the upper window does not cover the lower one's button.
        lowerClose = AddButton("lowerClose", {200, 300}, {80, 80}, lowerClicks, lower)->GetGameObject();
        upperClose = AddButton("upperClose", {-200, 300}, {80, 80}, upperClicks, upper)->GetGameObject();
        lowerClose->AddComponent<engine::KeyShortcut>();
        upperClose->AddComponent<engine::KeyShortcut>();
        ui.Input().keyPressed.Connect([this](Key key) { heard.push_back(key); }).Detach();
        Frame();
    }

    SceneObject* lower = nullptr;
    SceneObject* upper = nullptr;
    SceneObject* lowerClose = nullptr;
    SceneObject* upperClose = nullptr;
    int lowerClicks = 0, upperClicks = 0;
    std::vector<Key> heard;
};

TEST_F(KeyShortcutTest, TheTopmostControlForTheKeyIsClickedAndOnlyIt) {
    EXPECT_EQ(ui.Input().PressShortcut(Key::Escape), Result::Pressed);
    EXPECT_EQ(upperClicks, 1);
    EXPECT_EQ(lowerClicks, 0) << "the window beneath keeps its close button";

    // The top window gone, Escape reaches the one beneath.
    upper->SetActive(false);
    ui.Input().KeyPress(Key::Escape);
    EXPECT_EQ(lowerClicks, 1);
    // Neither drawn: the key goes on to the listeners.
    lower->SetActive(false);
    ui.Input().KeyPress(Key::Escape);
    EXPECT_EQ(heard, std::vector<Key>{Key::Escape});
    EXPECT_EQ(ui.Input().PressShortcut(Key::Escape), Result::None);
}

TEST_F(KeyShortcutTest, ACoveredControlRefusesAndTheCoverGetsNoClick) {
    // A tutorial-like mask over everything but another control.
    SceneObject* mask = Layer("mask", 50);
    int maskClicks = 0;
    AddButton("maskBg", {0, 0}, {720, 1280}, maskClicks, mask);
    Frame();
    ui.Input().KeyPress(Key::Escape);
    EXPECT_EQ(ui.Input().PressShortcut(Key::Escape), Result::Refused);
    EXPECT_EQ(upperClicks + lowerClicks + maskClicks, 0);
    EXPECT_TRUE(heard.empty()) << "a refused key is not passed on either";

    // A disabled shortcut or another key's shortcut is not a candidate.
    mask->SetActive(false);
    auto* upperShortcut = upperClose->GetComponent<engine::KeyShortcut>();
    auto* lowerShortcut = lowerClose->GetComponent<engine::KeyShortcut>();
    ASSERT_TRUE(upperShortcut && lowerShortcut);
    upperShortcut->SetEnabled(false);
    lowerShortcut->key = Key::Enter;
    ui.Input().KeyPress(Key::Escape);
    EXPECT_EQ(upperClicks + lowerClicks, 0);
    ui.Input().KeyPress(Key::Enter);
    EXPECT_EQ(lowerClicks, 1);
    EXPECT_EQ(heard, std::vector<Key>{Key::Escape});
}

TEST_F(KeyShortcutTest, AFocusedFieldTakesEveryKeyAndRepeatsGoNowhereElse) {
    SceneObject* box = AddImage("box", {0, -300}, {400, 60}, Color::White(), upper)->GetGameObject();
    auto* field = box->AddComponent<engine::InputField>();
    field->textComponent =
        engine::Handle<engine::Text>(Node("text", {0, 0}, {380, 50}, box)->AddComponent<engine::Text>());
    Frame();
    ui.Input().ClickCentre(box);
    ASSERT_EQ(ui.Input().Focused(), field);
    ui.Input().TextInput("am");
    ui.Input().KeyPress(Key::M);
    ui.Input().KeyPress(Key::Backspace);
    EXPECT_EQ(field->GetText(), "a");
    EXPECT_TRUE(heard.empty()) << "typing an m does not reach the game's keys";
    // Escape first ends the edit; the next one closes the window.
    ui.Input().KeyPress(Key::Escape);
    EXPECT_EQ(ui.Input().Focused(), nullptr);
    EXPECT_EQ(upperClicks, 0);
    ui.Input().KeyPress(Key::Escape, /*repeat=*/true);
    ui.Input().KeyPress(Key::M, /*repeat=*/true);
    EXPECT_EQ(upperClicks, 0);
    EXPECT_TRUE(heard.empty()) << "a held key acts once";
    ui.Input().KeyPress(Key::Escape);
    EXPECT_EQ(upperClicks, 1);
}

TEST_F(KeyShortcutTest, PostedKeysAreHandledInTheFramesInputStep) {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::Key;
    e.key = Key::F11;
    ui.Input().Post(e);
    EXPECT_TRUE(heard.empty());
    Frame();
    EXPECT_EQ(heard, std::vector<Key>{Key::F11});
}

TEST(KeyNames, ReadInAnyCaseWithTheUsualAliases) {
    struct Case {
        const char* name;
        std::optional<Key> key;
    };
    const Case cases[] = {
        {"Escape", Key::Escape}, {"escape", Key::Escape},   {"Esc", Key::Escape},
        {"ENTER", Key::Enter},   {"Return", Key::Enter},    {"m", Key::M},
        {"M", Key::M},           {"F11", Key::F11},         {"f2", Key::F2},
        {"Space", Key::Space},   {"", std::nullopt},        {"F13", std::nullopt},
        {"MM", std::nullopt},    {"Escape ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::KeyFromName(c.name), c.key);
    }
    // Every key has exactly one name that reads back as itself.
    for (const auto& [name, key] : engine::EnumNames<Key>::entries) EXPECT_EQ(engine::KeyFromName(name), key) << name;
}

} // namespace
