// The whole advertising path through the desktop plug-in, headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UISystem.h"
#include "game/GameRoot.h"
#include "game/ads/QuillonSDK.h"
#include "game/ads/SDKManager.h"
#include "game/common/runtime/AudioManager.h"
#include "game/core/GameAudioLoader.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/ConfigExtension.h"
#include "plugin/DesktopAdPlugin.h"
#include "support/TestWorld.h"

using zavrel::plugin::DesktopAdPlugin;

namespace {

// Each line must be one whole JSON value: json::parse throws on a torn or blank one, which fails
// the test.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

// The game as it starts on the desktop, with the shipped settings and the
// music playing.
class AdsEndToEndTest : public ::testing::Test {
protected:
    void Boot(bool closesByItself = true) {
        plugin = DesktopAdPlugin::Install(closesByItself);
        root = world.engine->GetScene().CreateObject("GameManager")->AddComponent<GameRoot>();
        SDKManager::Instance().Init();
        KestinCommon::AudioManager::Init(std::make_shared<GameAudioLoader>());
        world.engine->StartRoutine(PlayMusic());
        // The plug-in answers and the music starts some frames later, so this steps until both are
        // seen. It stops after 30 frames without failing; a test that depends on either has to
        // assert it, as the first one does.
        for (int i = 0; i < 30 && !(Music() && root->isOpen); ++i) world.Frames(1);
    }
    static engine::Task<void> PlayMusic() { co_await KestinCommon::AudioManager::PlayBgm("bg"); }
    // Null until the manager's object has a looping source with a clip. The call needs a live
    // engine.
    engine::AudioSource* Music() const {
        engine::SceneObject* host = world.engine->GetScene().Find("[AudioManager]");
        if (!host) return nullptr;
        for (auto* source : host->GetComponents<engine::AudioSource>())
            if (source->Loop() && source->Clip()) return source;
        return nullptr;
    }
    std::vector<int> TaskProcess() const { return PlayerMananger::Instance().playerData().taskProcess; }
    // The progress expected after n advertisements: each slot stops at its task's target, so with
    // n = 3 a target of 2 gives 2 and a target of 5 gives 3.
    std::vector<int> Counted(int n) const {
        std::vector<int> out;
        for (int id : PlayerMananger::Instance().playerData().taskIdList)
            out.push_back(std::min(n, ConfigExtension::ToTask(id)->target));
        return out;
    }

    // Members are destroyed from last to first, so the audio system and this reference to the
    // plug-in go before the world that was built ahead of them.
    testsupport::TestWorld world;
    engine::AudioSystem audio;
    std::shared_ptr<DesktopAdPlugin> plugin;
    GameManager* root = nullptr;
};

TEST_F(AdsEndToEndTest, ARewardedVideoPaysAfterItsSecondsAndCountsOneAdvertisement) {
    Boot();
    ASSERT_TRUE(root->isOpen) << "the plug-in opened the cash features";
    ASSERT_NE(Music(), nullptr);
    EXPECT_FALSE(SDKManager::InviteCode.empty());
    const double seconds = plugin->Settings().pluginVideoSeconds;
    EXPECT_EQ(seconds, 5) << "the shipped setting";

    std::vector<std::string> paid;
    ASSERT_EQ(SDKManager::Instance().ShowRewardedVideo([&](std::string entry) { paid.push_back(entry); }), "0");
    world.Frames(1);
    EXPECT_EQ(Music()->Volume(), 0);
    // One frame and 4.8 s make about 4.82 s, just short of five; the 0.3 s further down bring it
    // to about 5.12 s, so the reward must fall between the two sets of checks.
    world.Seconds(seconds - 0.2);
    EXPECT_TRUE(paid.empty());
    EXPECT_EQ(TaskProcess(), Counted(0));
    EXPECT_TRUE(plugin->IsShowingAd());

    world.Seconds(0.3);
    EXPECT_EQ(paid, std::vector<std::string>{"zavrel"});
    EXPECT_EQ(TaskProcess(), Counted(1)) << "one advertisement in every task slot";
    EXPECT_FALSE(plugin->IsShowingAd());
    EXPECT_EQ(Music()->Volume(), 1);

    // Queued analytics are written when the engine ends, so the file is read only after this. From
    // here on root and Music() must not be used.
    world.engine.reset();
    bool turnedOn = false, sdkVersion = false, engineVersion = false;
    for (const auto& e : JsonLines(world.data.Read(DesktopAdPlugin::AnalyticsFile))) {
        if (e["method"] == "logEventStatus" && e["name"] == "PayPal_turn_on" && e["value"] == "1") turnedOn = true;
        // The name is compared before data is read: operator[] on a const json object requires the
        // key to exist, and lines such as the logEventStatus ones carry no data.
        if (e["name"] == "tollmar_lib_ver" && e["data"]["name"] == "cp_orvel_sdk")
            sdkVersion = e["data"]["value"] == "1.0.8";
        if (e["name"] == "tollmar_lib_ver" && e["data"]["name"] == "engine_orvel")
            engineVersion = e["data"]["value"] == QuillonNS::QuillonSDK::ENGINE_VERSION;
    }
    EXPECT_TRUE(turnedOn);
    EXPECT_TRUE(sdkVersion);
    EXPECT_TRUE(engineVersion);
}

TEST_F(AdsEndToEndTest, ClosedEarlyByThePlayerTheCallbackWaitsForTheNextVideo) {
    Boot(/*closesByItself=*/false);
    engine::UISystem& ui = engine::UISystem::Of(*world.engine);
    std::vector<std::string> paid;
    SDKManager::Instance().ShowRewardedVideo([&](std::string entry) { paid.push_back("first:" + entry); });
    world.Seconds(2);
    EXPECT_EQ(Music()->Volume(), 0);
    engine::SceneObject* close = world.engine->GetScene().Find("[DesktopAds]/AdCanvas/AdFullScreen/AdClose");
    // ClickCentre returns the object that took the click, so comparing it with the button also
    // proves that nothing lies over it.
    ASSERT_EQ(ui.Input().ClickCentre(close), close);
    // "No reward if you close now": the player closes anyway.
    engine::SceneObject* anyway =
        world.engine->GetScene().Find("[DesktopAds]/AdCanvas/AdFullScreen/AdConfirm/AdConfirmPanel/AdCloseAnyway");
    ASSERT_EQ(ui.Input().ClickCentre(anyway), anyway);
    world.Frames(1);
    EXPECT_EQ(Music()->Volume(), 1);
    EXPECT_TRUE(paid.empty());
    EXPECT_EQ(TaskProcess(), Counted(0));

    // The first callback is still held, so this video's reward pays both, in the order they were
    // handed in, while the tasks count a single advertisement.
    SDKManager::Instance().ShowRewardedVideo([&](std::string entry) { paid.push_back("second:" + entry); });
    world.Seconds(5.2);
    EXPECT_EQ(paid, (std::vector<std::string>{"first:zavrel", "second:zavrel"}));
    EXPECT_EQ(TaskProcess(), Counted(1));
    EXPECT_EQ(Music()->Volume(), 0) << "still up until the player closes it";
    ASSERT_EQ(ui.Input().ClickCentre(close), close);
    world.Frames(1);
    EXPECT_EQ(Music()->Volume(), 1);
}

TEST_F(AdsEndToEndTest, NoFillShowsTheTipTextAndPaysNothing) {
    Boot();
    plugin->SetFill(false);
    bool paid = false;
    EXPECT_EQ(SDKManager::Instance().ShowRewardedVideo([&](std::string) { paid = true; }), ConfigExtension::ToMsg(2));
    // Longer than the five-second video, so one that had started anyway would have paid by now.
    world.Seconds(6);
    EXPECT_FALSE(paid);
    EXPECT_FALSE(plugin->IsShowingAd());
}

// Error lines from many threads while frames run: each one reaches the
// plug-in's error file exactly once. Its own world: the test world's log
// record is for the main thread only.
TEST(AdsErrorReports, LinesFromEightThreadsEachReachTheErrorFileOnce) {
    constexpr int threads = 8;
    constexpr int linesEach = 60;
    // Declared outside the block, so the folder outlives the engine: closing the block ends the
    // run and writes what is queued, and only then is the file read.
    testsupport::TempDir data;
    engine::Log::SetEchoToStderr(false);
    std::string errors;
    {
        engine::Engine engine({ZAVREL_ASSETS_DIR, data.path.string()});
        auto plugin = DesktopAdPlugin::Install();
        engine.GetScene().CreateObject("GameManager")->AddComponent<GameRoot>();
        SDKManager::Instance().Init();
        engine.Step(1.0 / 60);

        std::atomic<int> running{threads};
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([t, &running] {
                for (int i = 0; i < linesEach; ++i) {
                    // Thread and line number make all 480 texts different, so a lost or doubled
                    // line can be told from its neighbours.
                    const std::string text = "thread " + std::to_string(t) + " line " + std::to_string(i);
                    if (i % 2) engine::Log::Error(text);
                    else engine::Log::Exception(std::string_view(text));
                }
                --running;
            });
        }
        // The main loop keeps going, writing errors of its own and sending
        // analytics through the same plug-in.
        int frame = 0;
        // Frames overlap the writers until the last one has counted itself out; the step after the
        // joins runs with every writer's line already logged.
        while (running > 0) {
            engine.Step(1.0 / 60);
            if (++frame % 5 == 0) engine::Log::Error("main frame " + std::to_string(frame));
            QuillonNS::QuillonSDK::GetInstance()->LogEvent("frame");
        }
        for (auto& w : writers) w.join();
        engine.Step(1.0 / 60);
    }
    engine::Log::SetEchoToStderr(true);
    errors = data.Read(DesktopAdPlugin::ErrorsFile);

    std::map<std::string, int> seen;
    for (const auto& line : JsonLines(errors)) {
        std::string message = line["message"];
        ASSERT_TRUE(message.ends_with("|->EndReportError")) << message;
        seen[message.substr(0, message.find('\n'))] += 1;
    }
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < linesEach; ++i) {
            // Odd lines went through Error and even ones through Exception. The brackets round the
            // choice are needed, as + binds tighter than ?: and the text would otherwise join only
            // the second prefix.
            const std::string text =
                (i % 2 ? "ERROR: " : "EXCEPTION: ") + ("thread " + std::to_string(t) + " line " + std::to_string(i));
            // A missing text reads as 0 here, because the map adds it on lookup, and a repeated
            // one as 2 or more.
            EXPECT_EQ(seen[text], 1) << text;
        }
    }
}

} // namespace
