/*
 * Drives the desktop ad plug-in through its bridge calls and checks what it sends back to the game
 * and writes to disk. Each PluginWorld holds an engine, the installed plug-in and an inbox that
 * gathers the plug-in's messages as "method:argument". A test makes a call, steps frames or
 * seconds, then takes the messages; they arrive on a later frame, so a step has to come between a
 * call and Take, which also empties the inbox. Analytics and error lines are queued as well, and
 * the last test ends the engine before it reads them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "PluginTestSupport.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/HitTester.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputRouter.h"
#include "engine/ui/UISystem.h"
#include "plugin/InviteCodeStore.h"

using plugintest::PluginWorld;
using zavrel::plugin::DesktopAdPlugin;
using zavrel::plugin::InviteCodeStore;

namespace {

// A line break written raw inside a record would split it and make json::parse throw, so this also
// checks that there is one value on each line.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(DesktopAdPluginInit, AnswersAFewFramesLaterWithTheSwitchAndAKeptInviteCode) {
    PluginWorld first;
    first.Call("init", "1.0.8");
    first.world.Frames(1);
    EXPECT_TRUE(first.inbox->got.empty()) << "not inside the call, nor at once";
    first.world.Frames(DesktopAdPlugin::InitDelayFrames + 1);
    auto got = first.inbox->Take();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "onPluginInitSuccess:1.0.8");
    EXPECT_EQ(got[1], "onStuffTurnChanged:true");
    // rfind with position 0 matches only at the start, so this tests the prefix; the code itself
    // is not known beforehand and is checked by IsValid.
    ASSERT_EQ(got[2].rfind("onInviteCode:", 0), 0u);
    const std::string code = got[2].substr(std::string("onInviteCode:").size());
    EXPECT_TRUE(InviteCodeStore::IsValid(code)) << code;
    EXPECT_EQ(first.world.data.Read(InviteCodeStore::FileName), code + "\n");
    for (const auto& entry : std::filesystem::directory_iterator(first.world.data.path))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << "no temporary file is left";

    // The next run on the same data folder, configured closed.
    const auto data = first.world.data.path;
    // The old engine has to go first: the assignment below builds the new one before it would
    // release the old, and two would be alive at once. The folder belongs to the world, not the
    // engine, so the code file stays.
    first.world.engine.reset();
    first.world.engine = std::make_unique<engine::Engine>(engine::EngineOptions{ZAVREL_ASSETS_DIR, data.string()});
    PluginWorld::Options closed;
    closed.settings.pluginStartOpen = "false";
    auto plugin = DesktopAdPlugin::Install(std::move(closed));
    // The first inbox went with the old scene, so the new one needs its own.
    auto* inbox =
        first.world.engine->GetScene().CreateObject("QuillonCallbackManager")->AddComponent<plugintest::Inbox>();
    engine::Bridge::CallStatic(plugin->Settings().pluginClassName, "init", "1.0.8");
    first.world.Frames(DesktopAdPlugin::InitDelayFrames + 2);
    EXPECT_EQ(inbox->Take(), (std::vector<std::string>{"onPluginInitSuccess:1.0.8", "onStuffTurnChanged:false",
                                                       "onInviteCode:" + code}));
}

TEST(DesktopAdPluginInit, ADamagedCodeFileGetsANewCode) {
    testsupport::TempDir dir;
    // An empty file, one too short, one of the right length ending in 0, one a character too long,
    // and one with line breaks only.
    for (const char* damaged : {"", "abc", "ABCDEFG0", "ABCDEFGHJ", "\n\n"}) {
        dir.Write(InviteCodeStore::FileName, damaged);
        std::string code = InviteCodeStore(dir.path.string()).Get();
        EXPECT_TRUE(InviteCodeStore::IsValid(code)) << damaged;
        // A second store reads the folder again, so an equal code proves that the new one was
        // saved.
        EXPECT_EQ(InviteCodeStore(dir.path.string()).Get(), code) << "kept for the next run";
    }
    // Spaces and line breaks round a valid code are trimmed, so a file touched by an editor keeps
    // its code.
    dir.Write(InviteCodeStore::FileName, "  K7Q2MXPA \r\n");
    EXPECT_EQ(InviteCodeStore(dir.path.string()).Get(), "K7Q2MXPA");
}

class DesktopAdVideoTest : public ::testing::Test {
protected:
    // Five-second videos, a fill rate of 1 and no cool-down, so that only the passing of time
    // decides the outcome. The parameter lets a derived fixture pass other options.
    explicit DesktopAdVideoTest(PluginWorld::Options options = PluginWorld::With(5, 1, 0)) : ads(std::move(options)) {}
    bool Ready() { return ads.Call<bool>("hasRewardedVideoAd", "zavrel"); }
    PluginWorld ads;
};

TEST_F(DesktopAdVideoTest, AVideoRewardsAfterItsSecondsOfGameTimeThenClosesByItself) {
    ASSERT_TRUE(Ready());
    ads.Call("showRewardedVideoAd", "zavrel");
    EXPECT_TRUE(ads.plugin->IsShowingAd());
    EXPECT_FALSE(Ready()) << "one video at a time";
    ads.world.Frames(1);
    EXPECT_EQ(ads.inbox->Take(), std::vector<std::string>{"onRewardedVideoAdPlayStart:zavrel"});
    ads.world.Seconds(4.8);
    EXPECT_TRUE(ads.inbox->got.empty());
    // 5 - 4.8 leaves 0.2, less the one frame already stepped: about 0.183 s. The 0.2 s that follow
    // are enough to end the video.
    EXPECT_NEAR(ads.plugin->RemainingSeconds(), 5 - 4.8 - 1.0 / 60, 1e-3);
    ads.world.Seconds(0.2);
    EXPECT_EQ(ads.inbox->Take(), (std::vector<std::string>{"onReward:zavrel", "onRewardedVideoAdClosed:zavrel"}));
    EXPECT_FALSE(ads.plugin->IsShowingAd());
    EXPECT_TRUE(Ready());
}

TEST_F(DesktopAdVideoTest, TheCountdownFollowsTheTimeScale) {
    // At half speed 9.8 s of frames are 4.9 s of game time, short of five; 0.3 s more make 5.05 s.
    engine::Time::SetTimeScale(0.5);
    ads.Call("showRewardedVideoAd", "zavrel");
    ads.world.Seconds(9.8);
    EXPECT_EQ(ads.inbox->Take(), std::vector<std::string>{"onRewardedVideoAdPlayStart:zavrel"});
    ads.world.Seconds(0.3);
    EXPECT_EQ(ads.inbox->Take(), (std::vector<std::string>{"onReward:zavrel", "onRewardedVideoAdClosed:zavrel"}));
}

// Videos here stay up after the reward until something closes them, which lets a test tell earning
// from closing.
class DesktopAdPlayerTest : public DesktopAdVideoTest {
protected:
    DesktopAdPlayerTest() : DesktopAdVideoTest(PluginWorld::With(5, 1, 0, /*closesByItself=*/false)) {}
};

TEST_F(DesktopAdPlayerTest, ClosingBeforeTheEndGivesNoReward) {
    ads.Call("showRewardedVideoAd", "early");
    ads.world.Seconds(2);
    // CloseAd closes without asking, unlike RequestClose. The six seconds after it outlast what
    // was left of the video, so a countdown still running would show up as a reward.
    ads.plugin->CloseAd();
    ads.world.Seconds(6);
    EXPECT_EQ(ads.inbox->Take(),
              (std::vector<std::string>{"onRewardedVideoAdPlayStart:early", "onRewardedVideoAdClosed:early"}));

    ads.Call("showRewardedVideoAd", "late");
    ads.world.Seconds(8);
    EXPECT_TRUE(ads.plugin->IsShowingAd()) << "the player closes it";
    ads.plugin->ClickAd();
    ads.plugin->CloseAd();
    ads.world.Frames(1);
    EXPECT_EQ(ads.inbox->Take(),
              (std::vector<std::string>{"onRewardedVideoAdPlayStart:late", "onReward:late",
                                        "onRewardedVideoAdPlayClicked:late", "onRewardedVideoAdClosed:late"}));
}

// As ad players do: a video closed before its end asks first, and holds
// while it asks; "continue" goes on to the reward, "close" gives none.
TEST_F(DesktopAdPlayerTest, ClosingAVideoEarlyAsksFirstAndTheVideoHoldsMeanwhile) {
    ads.Call("showRewardedVideoAd", "kept");
    ads.world.Seconds(2);
    ads.plugin->RequestClose();
    EXPECT_TRUE(ads.plugin->ConfirmingClose());
    // Far more than the 3 s left, so a countdown that did not hold would have ended by now.
    ads.world.Seconds(10);
    EXPECT_TRUE(ads.plugin->IsShowingAd());
    EXPECT_NEAR(ads.plugin->RemainingSeconds(), 3, 0.05) << "the countdown holds while it asks";
    ads.plugin->KeepWatching();
    EXPECT_FALSE(ads.plugin->ConfirmingClose());
    ads.world.Seconds(3.1);
    // Earned: now the close button closes at once.
    ads.plugin->RequestClose();
    EXPECT_FALSE(ads.plugin->IsShowingAd());
    ads.world.Frames(1);
    EXPECT_EQ(ads.inbox->Take(), (std::vector<std::string>{"onRewardedVideoAdPlayStart:kept", "onReward:kept",
                                                           "onRewardedVideoAdClosed:kept"}));

    ads.Call("showRewardedVideoAd", "given-up");
    ads.world.Seconds(1);
    ads.plugin->RequestClose();
    ads.plugin->RequestClose(); // a second press while it asks changes nothing
    ads.plugin->CloseAd();      // "close"
    ads.world.Seconds(6);
    EXPECT_EQ(ads.inbox->Take(),
              (std::vector<std::string>{"onRewardedVideoAdPlayStart:given-up", "onRewardedVideoAdClosed:given-up"}));

    // Nothing to lose with an interstitial: it closes at once.
    ads.Call("showInterstitialAd", "menu");
    ads.world.Frames(1);
    ads.plugin->RequestClose();
    EXPECT_FALSE(ads.plugin->IsShowingAd());
}

TEST_F(DesktopAdPlayerTest, EscapeIsTheCloseButtonAndThenContinue) {
    engine::InputRouter& input = engine::UISystem::Of(*ads.world.engine).Input();
    ads.Call("showRewardedVideoAd", "zavrel");
    ads.world.Seconds(1);
    input.KeyPress(engine::Key::Escape);
    EXPECT_TRUE(ads.plugin->ConfirmingClose());
    ads.world.Frames(1);
    input.KeyPress(engine::Key::Escape);
    EXPECT_FALSE(ads.plugin->ConfirmingClose()) << "Escape answers \"continue\"";
    EXPECT_TRUE(ads.plugin->IsShowingAd());
    // One second before the question and 4.1 s after it make 5.1 s. The frame spent asking does
    // not count, as the countdown holds.
    ads.world.Seconds(4.1);
    input.KeyPress(engine::Key::Escape);
    EXPECT_FALSE(ads.plugin->IsShowingAd()) << "after the reward Escape closes it";
}

// The card fades in over a moment and then stays still: no colour walk, no
// pulse (it used to flash through colours as it opened).
TEST_F(DesktopAdPlayerTest, TheVideoCardFadesInAndThenStaysStill) {
    engine::Scene& scene = ads.world.engine->GetScene();
    ads.Call("showRewardedVideoAd", "zavrel");
    auto* backdrop = scene.Find("[DesktopAds]/AdCanvas/AdFullScreen")->GetComponent<engine::Image>();
    auto* card = scene.Find("[DesktopAds]/AdCanvas/AdFullScreen/AdCard");
    auto* cardImage = card->GetComponent<engine::Image>();
    EXPECT_EQ(backdrop->GetColor().a, 0) << "nothing shows before its first frame";
    // Three frames, about 0.05 s, must land inside the fade: a backdrop already at full strength,
    // or still at 0, fails.
    ads.world.Frames(3);
    const float partly = backdrop->GetColor().a;
    EXPECT_GT(partly, 0);
    EXPECT_LT(partly, 0.9f);
    ads.world.Seconds(0.3);
    const engine::Color shown = cardImage->GetColor();
    EXPECT_FLOAT_EQ(shown.a, 1);
    EXPECT_NEAR(backdrop->GetColor().a, 0.94f, 1e-5f);
    // About 0.35 s have passed, so four more seconds stay within the five-second video. Colours
    // are compared exactly, since even a slight drift is a failure.
    for (int second = 0; second < 4; ++second) {
        ads.world.Seconds(1);
        const engine::Color now = cardImage->GetColor();
        EXPECT_EQ(now.r, shown.r);
        EXPECT_EQ(now.g, shown.g);
        EXPECT_EQ(now.b, shown.b);
        EXPECT_EQ(card->GetTransform().LocalScale().x, 1);
    }
}

// A game button under the advertisement's canvas.
TEST_F(DesktopAdPlayerTest, AFullScreenAdTakesEveryClickUntilItIsClosed) {
    engine::UISystem& ui = engine::UISystem::Of(*ads.world.engine);
    engine::Scene& scene = ads.world.engine->GetScene();
    engine::SceneObject* canvas = scene.CreateObject("GameCanvas");
    canvas->AddComponent<engine::Canvas>()->sortingOrder = 100;
    canvas->AddComponent<engine::CanvasScaler>();
    canvas->AddComponent<engine::HitTester>();
    engine::SceneObject* button = scene.CreateObject("btn_play", canvas);
    button->GetTransform().SetSizeDelta({300, 300});
    button->AddComponent<engine::Image>();
    int clicks = 0;
    button->AddComponent<engine::Button>()->onClick.Connect([&] { ++clicks; }).Detach();
    ads.world.Frames(1);
    // This click before the ad is the 1 that clicks still has to show while the ad is up.
    ASSERT_EQ(ui.Input().ClickCentre(button), button);

    ads.Call("showRewardedVideoAd", "zavrel");
    ads.world.Frames(1);
    engine::SceneObject* card = scene.Find("[DesktopAds]/AdCanvas/AdFullScreen/AdCard");
    // The button's centre lies under the card, so this press counts as a click on the ad and gives
    // the single onRewardedVideoAdPlayClicked below. The backdrop presses return null and send
    // nothing.
    EXPECT_EQ(ui.Input().ClickCentre(button), card) << "the ad's card is what is there";
    EXPECT_EQ(ui.Input().Click({-350, -630}), nullptr) << "the backdrop takes the corners";
    EXPECT_EQ(ui.Input().Click({350, 630}), nullptr);
    EXPECT_EQ(clicks, 1) << "nothing of the game gets a click while the ad is up";

    engine::SceneObject* close = scene.Find("[DesktopAds]/AdCanvas/AdFullScreen/AdClose");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(ui.Input().ClickCentre(close), close);
    EXPECT_TRUE(ads.plugin->ConfirmingClose()) << "closed before its end, the video asks first";
    // The same point that hit the card before now gives null, as the question lies over the card
    // as well.
    EXPECT_EQ(ui.Input().ClickCentre(button), nullptr) << "the question's backdrop covers the game too";
    engine::SceneObject* anyway =
        scene.Find("[DesktopAds]/AdCanvas/AdFullScreen/AdConfirm/AdConfirmPanel/AdCloseAnyway");
    ASSERT_NE(anyway, nullptr);
    EXPECT_EQ(ui.Input().ClickCentre(anyway), anyway);
    EXPECT_FALSE(ads.plugin->IsShowingAd());
    ads.world.Frames(1);
    EXPECT_EQ(ads.inbox->Take(),
              (std::vector<std::string>{"onRewardedVideoAdPlayStart:zavrel", "onRewardedVideoAdPlayClicked:zavrel",
                                        "onRewardedVideoAdClosed:zavrel"}));
    EXPECT_EQ(ui.Input().ClickCentre(button), button);
    EXPECT_EQ(clicks, 2);

    // A banner only covers its strip.
    ads.Call("showBannerAd", 1);
    ads.world.Frames(1);
    engine::SceneObject* banner = scene.Find("[DesktopAds]/AdCanvas/AdBanner");
    EXPECT_LT(engine::InputRouter::CentreOf(banner).y, -500) << "at the bottom";
    EXPECT_NEAR(engine::InputRouter::CentreOf(banner).x, 0, 1e-3) << "centred";
    EXPECT_EQ(ui.Input().ClickCentre(button), button);
    EXPECT_EQ(ui.Input().ClickCentre(banner), banner);
    ads.world.Frames(1);
    EXPECT_EQ(ads.inbox->Take(),
              (std::vector<std::string>{"onBannerShow:bottomCenter", "onBannerClicked:bottomCenter"}));
}

TEST_F(DesktopAdVideoTest, BannersShowMoveAndCloseOnce) {
    // Asking again for the same place sends nothing, while a new place sends another show without
    // a close in between. The second dismissal finds no banner and is silent, so five calls give
    // three messages.
    ads.Call("showBannerAd", 1);
    ads.Call("showBannerAd", 1);
    ads.Call("showBannerAd", 2);
    ads.Call("dismissBannerAd");
    ads.Call("dismissBannerAd");
    ads.world.Frames(1);
    EXPECT_EQ(ads.inbox->Take(), (std::vector<std::string>{"onBannerShow:bottomCenter", "onBannerShow:topCenter",
                                                           "onBannerClose:topCenter"}));
    EXPECT_FALSE(ads.plugin->Banner());
}

TEST_F(DesktopAdVideoTest, InterstitialsShowAndCloseWithoutAReward) {
    ASSERT_TRUE(ads.Call<bool>("hasInterstitialAd", "menu"));
    ads.Call("showInterstitialAd", "menu");
    // Just past the interstitial's length, and this fixture's ads close by themselves, so both
    // messages have arrived.
    ads.world.Seconds(DesktopAdPlugin::InterstitialSeconds + 0.1);
    EXPECT_EQ(ads.inbox->Take(), (std::vector<std::string>{"onInterstitialAdShow:menu", "onInterstitialAdClose:menu"}));
}

TEST(DesktopAdAvailability, FillSwitchFillRateAndCoolDownDecide) {
    {
        PluginWorld ads(PluginWorld::With(1, 1, 0));
        ads.plugin->SetFill(false);
        EXPECT_FALSE(ads.Call<bool>("hasRewardedVideoAd", "zavrel"));
        EXPECT_FALSE(ads.Call<bool>("hasInterstitialAd", "zavrel"));
        ads.plugin->SetFill(true);
        EXPECT_TRUE(ads.Call<bool>("hasRewardedVideoAd", "zavrel"));
    }
    {
        PluginWorld ads(PluginWorld::With(1, 0, 0));
        for (int i = 0; i < 20; ++i) EXPECT_FALSE(ads.Call<bool>("hasRewardedVideoAd", "zavrel"));
    }
    {
        PluginWorld ads(PluginWorld::With(1, 0.5, 0));
        int ready = 0;
        // Each query draws afresh. At 0.5 the 400 queries give about 200 with a standard deviation
        // of 10 if the draws are independent, so the limits of 100 and 300 leave ten deviations
        // either side.
        for (int i = 0; i < 400; ++i) ready += ads.Call<bool>("hasRewardedVideoAd", "zavrel");
        EXPECT_GT(ready, 100);
        EXPECT_LT(ready, 300);
    }
    {
        PluginWorld ads(PluginWorld::With(1, 1, 30));
        EXPECT_TRUE(ads.Call<bool>("hasRewardedVideoAd", "zavrel")) << "no video yet, so no cool-down";
        ads.Call("showRewardedVideoAd", "zavrel");
        ads.world.Seconds(1.2);
        EXPECT_FALSE(ads.Call<bool>("hasRewardedVideoAd", "zavrel"));
        // The cool-down runs from the end of the one-second video, not its start: here 30.2 s have
        // passed since the start but 29.2 s since the end, so nothing is ready. One more second
        // makes it 30.2 s since the end.
        ads.world.Seconds(29);
        EXPECT_FALSE(ads.Call<bool>("hasRewardedVideoAd", "zavrel"));
        ads.world.Seconds(1);
        EXPECT_TRUE(ads.Call<bool>("hasRewardedVideoAd", "zavrel"));
    }
}

TEST(DesktopAdFiles, AnalyticsAndReportsLandOneJsonObjectALine) {
    PluginWorld ads;
    ads.Call("logEvent", "level_up");
    ads.Call("logEventStatus", "PayPal_turn_on", "1");
    ads.Call("logEventNormal", "tollmar_lib_ver", R"({"name":"cp_orvel_sdk","value":"1.0.8"})");
    ads.Call("onEvent", "tap");
    ads.Call("onEvent", "tap", "tree");
    // Text that is not JSON must be kept as a plain string; the next call's valid JSON becomes a
    // nested object.
    ads.Call("onEventMap", "cash", "not json");
    ads.Call("onEventValue", "cash", R"({"card":"visa"})", 25);
    // The breaks inside the message have to be escaped in the file, or the one record would be
    // read as three lines.
    ads.Call("reportError", "ERROR: disk full\nat main\n|->EndReportError");
    const std::string folder = ads.world.data.path.string();
    ads.world.engine.reset(); // the end of the run writes what is queued

    auto events = JsonLines(ads.world.data.Read(DesktopAdPlugin::AnalyticsFile));
    ASSERT_EQ(events.size(), 7u);
    // Takes its own copy, checks that the time is an integer and removes it, so the rest can be
    // compared whole: a missing or extra key fails.
    auto without_time = [](nlohmann::json j) {
        EXPECT_TRUE(j["time"].is_number_integer());
        j.erase("time");
        return j;
    };
    using nlohmann::json;
    EXPECT_EQ(without_time(events[0]), json({{"method", "logEvent"}, {"name", "level_up"}}));
    EXPECT_EQ(without_time(events[1]),
              json({{"method", "logEventStatus"}, {"name", "PayPal_turn_on"}, {"value", "1"}}));
    EXPECT_EQ(without_time(events[2]), json({{"method", "logEventNormal"},
                                             {"name", "tollmar_lib_ver"},
                                             {"data", {{"name", "cp_orvel_sdk"}, {"value", "1.0.8"}}}}));
    EXPECT_EQ(without_time(events[3]), json({{"method", "onEvent"}, {"name", "tap"}}));
    EXPECT_EQ(without_time(events[4]), json({{"method", "onEvent"}, {"name", "tap"}, {"value", "tree"}}));
    EXPECT_EQ(without_time(events[5]), json({{"method", "onEventMap"}, {"name", "cash"}, {"data", "not json"}}));
    EXPECT_EQ(without_time(events[6]),
              json({{"method", "onEventValue"}, {"name", "cash"}, {"data", {{"card", "visa"}}}, {"value", 25}}));

    auto errors = JsonLines(ads.world.data.Read(DesktopAdPlugin::ErrorsFile));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["message"], "ERROR: disk full\nat main\n|->EndReportError");
    // Equality to the millisecond holds only while the engine's clock does not move between the
    // report and this line, so a clock that runs on would break it.
    EXPECT_EQ(errors[0]["time"], engine::Clock::UnixMilliseconds());
}

} // namespace
