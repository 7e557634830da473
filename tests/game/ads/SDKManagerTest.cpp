#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "AdsTestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "game/ads/SDKManager.h"
#include "game/common/runtime/AudioManager.h"
#include "game/core/GameAudioLoader.h"
#include "game/core/config/ConfigExtension.h"

using QuillonNS::BannerADPosition;

namespace {

// The facade over the scriptable plug-in, booted with the switches open.
class SDKManagerTest : public ::testing::Test {
protected:
    SDKManagerTest() {
        ads.Boot();
        ads.Switches(true, false);
        ads.plugin->SetResult("hasRewardedVideoAd", true);
        // Booting makes plug-in calls of its own, so the record is emptied last and each test can
        // compare the whole list of calls.
        ads.plugin->ClearCalls();
    }
    SDKManager& Sdk() { return SDKManager::Instance(); }
    // A callback that writes "tag:entry" into `paid`.
    SDKManager::RewardCallback Pay(const std::string& tag) {
        // The callback holds the fixture's address, so it may only run while the test is alive.
        return [this, tag](std::string entry) { paid.push_back(tag + ":" + entry); };
    }
    // Plays the plug-in's part alone: the reward arrives whether or not a video was asked for.
    void Reward(const std::string& entry) {
        ads.plugin->Send("onReward", entry);
        ads.Deliver();
    }
    // Every task slot after n watched advertisements (each stops at its target).
    std::vector<int> Counted(int n) const {
        // Progress stops at the target: after 2 advertisements a task with target 1 stands at 1
        // and one with target 5 at 2. The result follows the order of taskIdList, so it can be
        // compared with taskProcess directly.
        std::vector<int> out;
        for (int id : PlayerMananger::Instance().playerData().taskIdList)
            out.push_back(std::min(n, ConfigExtension::ToTask(id)->target));
        return out;
    }

    adstest::AdsWorld ads;
    std::vector<std::string> paid;
};

TEST_F(SDKManagerTest, InitStartsThePluginAndRegistersTheListeners) {
    EXPECT_TRUE(ads.world.Logged("[QuillonAndroid ] _init -3", engine::LogKind::Log));
    ads.plugin->Send("onPluginInitSuccess", "");
    ads.plugin->Send("onPluginInitFailed", "no network");
    ads.plugin->Send("onInviteCode", "Z9X8");
    ads.plugin->Send("onStuffTurnChanged", "false");
    ads.Deliver();
    EXPECT_TRUE(ads.world.Logged(" SDK init success", engine::LogKind::Log));
    EXPECT_TRUE(ads.world.Logged("SDK init failed msg: no network", engine::LogKind::Log));
    EXPECT_EQ(SDKManager::InviteCode, "Z9X8");
    EXPECT_TRUE(ads.world.Logged("onInviteCode:Z9X8", engine::LogKind::Log));
    // The fixture had turned the switch on, so this shows that the message changed it.
    EXPECT_FALSE(ads.root->isOpen);
    // The message said "false" and the line says "False": what is logged is the parsed value, not
    // the text received.
    EXPECT_TRUE(ads.world.Logged("onStuffTurnChanged:False", engine::LogKind::Log));
}

TEST_F(SDKManagerTest, TheSwitchFromThePluginReachesEverySubscriber) {
    // Starts from off, so that the message brings a real change.
    ads.Switches(false, false);
    std::vector<bool> told;
    ads.root->isOpenAction.Connect([&](bool open) { told.push_back(open); }).Detach();
    ads.plugin->Send("onStuffTurnChanged", "True");
    ads.Deliver();
    EXPECT_TRUE(ads.root->isOpen);
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_TRUE(ads.world.Logged("onStuffTurnChanged:True", engine::LogKind::Log));
}

TEST_F(SDKManagerTest, SkipADsPaysInsideTheCallAndCountsOneAdvertisement) {
    ads.Switches(true, true);
    // No plug-in message supplies an entry on this path, so the facade passes its own, "zavrel".
    std::string result = Sdk().ShowRewardedVideo([&](std::string entry) {
        paid.push_back(entry);
        EXPECT_EQ(ads.TaskProcess(), Counted(1)) << "counted before the callback runs";
    });
    EXPECT_EQ(paid, std::vector<std::string>{"zavrel"}) << "paid before the call returned";
    EXPECT_EQ(result, "0");
    EXPECT_EQ(ads.TaskProcess(), Counted(1));
    EXPECT_TRUE(ads.plugin->Calls().empty()) << "no video is asked for";
}

TEST_F(SDKManagerTest, WithTheSwitchOffItPaysAtOnceAndCountsNothing) {
    // Once isOpen is off, skipADs makes no difference. Both cases pay at once but count no
    // advertisement, unlike skipADs with isOpen on, which counts one.
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skipADs" : "no skipADs");
        paid.clear();
        ads.Switches(false, skip);
        EXPECT_EQ(Sdk().ShowRewardedVideo(Pay("cash")), "0");
        EXPECT_EQ(paid, std::vector<std::string>{"cash:zavrel"});
        EXPECT_EQ(ads.TaskProcess(), Counted(0));
        EXPECT_TRUE(ads.plugin->Calls().empty());
        EXPECT_EQ(Sdk().ShowRewardedVideo(nullptr), "0") << "no callback is fine too";
    }
}

TEST_F(SDKManagerTest, NoVideoReadyReturnsTheTextAndDropsTheCallback) {
    ads.plugin->SetResult("hasRewardedVideoAd", false);
    EXPECT_EQ(Sdk().ShowRewardedVideo(Pay("feed")), ConfigExtension::ToMsg(2));
    EXPECT_NE(ConfigExtension::ToMsg(2), "0");
    // Only the question was asked; the request to show never went out.
    EXPECT_EQ(ads.plugin->Methods(), std::vector<std::string>{"hasRewardedVideoAd"});
    EXPECT_EQ(ads.plugin->Calls()[0].Arg(0), "zavrel");
    // The refused callback was not kept, so a reward that comes anyway has nobody to pay.
    Reward("zavrel");
    EXPECT_TRUE(paid.empty());
    EXPECT_EQ(ads.TaskProcess(), Counted(1)) << "a reward still counts";
}

TEST_F(SDKManagerTest, OneRewardPaysEveryWaitingCallbackInRequestOrder) {
    EXPECT_EQ(Sdk().ShowRewardedVideo(Pay("rain")), "0");
    EXPECT_EQ(Sdk().ShowRewardedVideo(Pay("feed")), "0");
    // The second request is not held back by the waiting first one; each asks and shows for
    // itself.
    EXPECT_EQ(ads.plugin->Methods(), (std::vector<std::string>{"hasRewardedVideoAd", "showRewardedVideoAd",
                                                               "hasRewardedVideoAd", "showRewardedVideoAd"}));
    EXPECT_EQ(ads.plugin->Calls()[1].Arg(0), "zavrel");
    EXPECT_TRUE(paid.empty()) << "nothing is paid before the reward";

    Reward("entry-7");
    // Both callbacks get the entry from the reward message, not the one used in the request. Two
    // are paid, yet only one advertisement is counted, because counting goes by rewards.
    EXPECT_EQ(paid, (std::vector<std::string>{"rain:entry-7", "feed:entry-7"}));
    EXPECT_EQ(ads.TaskProcess(), Counted(1));
    Reward("entry-8");
    EXPECT_EQ(paid.size(), 2u) << "the second reward finds nothing waiting";
    EXPECT_EQ(ads.TaskProcess(), Counted(2)) << "but still counts";
}

TEST_F(SDKManagerTest, AClosedVideoKeepsItsCallbackForTheNextReward) {
    Sdk().ShowRewardedVideo(Pay("first"));
    ads.plugin->Send("onRewardedVideoAdPlayStart", "zavrel");
    // Closing without a reward neither pays nor counts, and it does not empty the line of waiting
    // callbacks.
    ads.plugin->Send("onRewardedVideoAdClosed", "zavrel");
    ads.Deliver();
    EXPECT_TRUE(paid.empty());
    EXPECT_EQ(ads.TaskProcess(), Counted(0));

    Sdk().ShowRewardedVideo(Pay("second"));
    Reward("zavrel");
    // The single reward pays the callback left from the closed video before the newer one.
    EXPECT_EQ(paid, (std::vector<std::string>{"first:zavrel", "second:zavrel"}));
    EXPECT_EQ(ads.TaskProcess(), Counted(1));
}

TEST_F(SDKManagerTest, AReadyVideoWithoutACallbackStillPlays) {
    // A null callback is allowed on the plug-in path too: the video plays and counts, with nobody
    // to pay.
    EXPECT_EQ(Sdk().ShowRewardedVideo(nullptr), "0");
    EXPECT_EQ(ads.plugin->CountOf("showRewardedVideoAd"), 1u);
    Reward("zavrel");
    EXPECT_EQ(ads.TaskProcess(), Counted(1));
}

TEST_F(SDKManagerTest, ACallbackThatAsksForAnotherVideoWaitsForTheNextReward) {
    Sdk().ShowRewardedVideo([&](std::string entry) {
        paid.push_back("first:" + entry);
        // Asks again in the middle of a payout. The new callback must not join the batch being
        // paid, or the reward "one" would pay it as well.
        Sdk().ShowRewardedVideo(Pay("chained"));
    });
    Reward("one");
    EXPECT_EQ(paid, std::vector<std::string>{"first:one"});
    Reward("two");
    EXPECT_EQ(paid, (std::vector<std::string>{"first:one", "chained:two"}));
}

TEST_F(SDKManagerTest, AFailingCallbackDoesNotCostTheOthersTheirPay) {
    // Throws during the payout. The exception is logged and the next callback still gets its turn,
    // and the failed one is used up, as the second reward below shows.
    Sdk().ShowRewardedVideo([](std::string) { throw std::runtime_error("window gone"); });
    Sdk().ShowRewardedVideo(Pay("after"));
    Reward("zavrel");
    EXPECT_EQ(paid, std::vector<std::string>{"after:zavrel"});
    EXPECT_TRUE(ads.world.Logged("window gone", engine::LogKind::Exception));
    Reward("zavrel");
    EXPECT_EQ(paid.size(), 1u) << "each callback runs once";
}

TEST_F(SDKManagerTest, APluginFailureNeverStopsTheCaller) {
    ads.plugin->FailOn("showRewardedVideoAd", "activity gone");
    // A video that fails to start gives the caller the same text as one that is not ready, so
    // callers have a single refusal to handle.
    EXPECT_EQ(Sdk().ShowRewardedVideo(Pay("lost")), ConfigExtension::ToMsg(2));
    ads.plugin->FailOn("showRewardedVideoAd", "");
    Reward("zavrel");
    EXPECT_TRUE(paid.empty()) << "a video that never started leaves nothing waiting";
    EXPECT_TRUE(ads.world.Logged("activity gone", engine::LogKind::Exception));
    // The failure is logged as an exception, and the bridge turns that log line into one report.
    EXPECT_EQ(ads.plugin->CountOf("reportError"), 1u) << "and the failure is reported";

    // A failure in the question itself must also count as no video being ready.
    ads.plugin->FailOn("hasRewardedVideoAd", "binder died");
    EXPECT_EQ(Sdk().ShowRewardedVideo(Pay("lost")), ConfigExtension::ToMsg(2));
    ads.plugin->FailOn("dismissBannerAd", "binder died");
    // There is no result to check here; the test passes if no exception gets out.
    Sdk().CloseBannerAD();
}

TEST_F(SDKManagerTest, BannersFollowTheSwitchesButClosingAlwaysReachesThePlugin) {
    struct Case {
        bool isOpen, skipADs;
        bool shown;
    };
    // Of the four settings only isOpen without skipADs lets banners through. Closing goes through
    // in each, so a banner shown before a switch changed can still be taken down.
    for (Case c :
         {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(std::string("isOpen ") + (c.isOpen ? "on" : "off") + ", skipADs " + (c.skipADs ? "on" : "off"));
        ads.Switches(c.isOpen, c.skipADs);
        ads.plugin->ClearCalls();
        Sdk().ShowBannerAD(BannerADPosition::bottomCenter);
        Sdk().ShowBannerAD(BannerADPosition::topCenter);
        Sdk().CloseBannerAD();
        auto calls = ads.plugin->Calls();
        if (c.shown) {
            ASSERT_EQ(ads.plugin->Methods(),
                      (std::vector<std::string>{"showBannerAd", "showBannerAd", "dismissBannerAd"}));
            EXPECT_EQ(calls[0].Arg(0), "1");
            EXPECT_EQ(calls[1].Arg(0), "2");
        } else {
            EXPECT_EQ(ads.plugin->Methods(), std::vector<std::string>{"dismissBannerAd"});
        }
    }
}

TEST_F(SDKManagerTest, AdListenersWriteTheirLines) {
    std::vector<std::string> closed;
    Sdk().InterstitialAdCloseEvent = [&](std::string entry) { closed.push_back(entry); };
    for (const char* m : {"onBannerShow", "onBannerClicked", "onBannerClose"}) ads.plugin->Send(m, "b");
    for (const char* m : {"onInterstitialAdShow", "onInterstitialAdClicked", "onInterstitialAdClose"})
        ads.plugin->Send(m, "i");
    ads.plugin->Send("onRewardedVideoAdPlayClicked", "v");
    ads.Deliver();
    for (const char* line :
         {"[BannerAdListener] onBannerShow: b", "[BannerAdListener] onBannerClicked: b",
          "[BannerAdListener] onBannerClose: b", "[InterstitialAdListener] onInterstitialAdShow: i",
          "[InterstitialAdListener] onInterstitialAdClicked: i", "[InterstitialAdListener] onInterstitialAdClose: i"})
        EXPECT_TRUE(ads.world.Logged(line, engine::LogKind::Log)) << line;
    // The event fires for the closing alone, not for the show and click messages sent before it.
    EXPECT_EQ(closed, std::vector<std::string>{"i"});
    // The facade is a singleton and the handler refers to a local list, so it has to be removed
    // before that list is gone.
    Sdk().InterstitialAdCloseEvent = nullptr;
}

// The music as the player hears it: the real audio manager, headless.
class SDKManagerMusicTest : public SDKManagerTest {
protected:
    SDKManagerMusicTest() {
        KestinCommon::AudioManager::Init(std::make_shared<GameAudioLoader>());
        ads.world.engine->StartRoutine(PlayMusic());
        // Starting the music is a coroutine that may need several frames, so this steps up to 30
        // and stops once a source is found. If none appears, the test's first check reports it.
        for (int i = 0; i < 30 && !Music(); ++i) ads.Deliver();
    }
    static engine::Task<void> PlayMusic() { co_await KestinCommon::AudioManager::PlayBgm("bg"); }
    // Recognises the music as the looping source that has a clip. Gives null while the host object
    // or such a source does not exist yet.
    engine::AudioSource* Music() const {
        engine::SceneObject* host = ads.world.engine->GetScene().Find("[AudioManager]");
        if (!host) return nullptr;
        for (auto* source : host->GetComponents<engine::AudioSource>())
            if (source->Loop() && source->Clip()) return source;
        return nullptr;
    }

    // As a member it is built before the constructor body runs, so the audio system is there when
    // the music starts.
    engine::AudioSystem audio;
};

TEST_F(SDKManagerMusicTest, TheMusicIsSilentWhileAVideoPlays) {
    // Stops the test here if there is no music, as the following lines use the pointer unchecked.
    ASSERT_NE(Music(), nullptr);
    EXPECT_EQ(Music()->Volume(), 1);
    Sdk().ShowRewardedVideo(Pay("rain"));
    ads.plugin->Send("onRewardedVideoAdPlayStart", "zavrel");
    ads.Deliver();
    // Silence comes with the message that play has started, not with the request for the video.
    EXPECT_EQ(Music()->Volume(), 0);
    Reward("zavrel");
    EXPECT_EQ(Music()->Volume(), 0) << "the reward alone does not bring it back";
    // Only the closing message restores the volume, even though the reward has already been paid.
    ads.plugin->Send("onRewardedVideoAdClosed", "zavrel");
    ads.Deliver();
    EXPECT_EQ(Music()->Volume(), 1);
}

} // namespace
