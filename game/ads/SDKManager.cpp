#include "game/ads/SDKManager.h"

#include <exception>
#include <memory>

#include "engine/core/Log.h"
#include "game/ads/QuillonSDK.h"
#include "game/common/runtime/AudioManager.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerMananger.h"
#include "game/core/config/ConfigExtension.h"

namespace {

// Both switches read as false while there is no GameManager, so rewards are then paid without a
// video and no banner is shown.
bool IsOpen() { return GameManager::Instance && GameManager::Instance->isOpen; }
bool SkipADs() { return GameManager::Instance && GameManager::Instance->skipADs; }

// Music follows the video even before the audio manager is up; without it
// there is nothing to turn down.
void SetMusicVolume(float volume) {
    if (KestinCommon::AudioManager::GetAudioListener()) KestinCommon::AudioManager::SetBgmVolume(volume);
}

// A plug-in failure never stops the game: the line is written (and reported).
template <class F>
bool Guarded(F&& call) {
    // The result tells the caller whether the call went through, so it can undo what it had
    // prepared. Exceptions not derived from std::exception pass through.
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
    }
    return false;
}

} // namespace

void SDKManager::Init() {
    // A run starts with nothing waiting and no code, whatever an earlier run
    // in this process (a previous test) left.
    onRewardEvent = engine::Event<std::string>();
    rewardedVideoClosed.Clear();
    InterstitialAdCloseEvent = nullptr;
    // Cleared before the client listener is registered, so a code delivered during registration is
    // not wiped.
    InviteCode.clear();
    auto* sdk = QuillonNS::QuillonSDK::GetInstance();
    Guarded([&] {
        sdk->Init(
            [](QuillonNS::InitSuccessResult) { engine::Log::Info(" SDK init success"); },
            [](QuillonNS::InitFailedResult result) { engine::Log::Info("SDK init failed msg: " + result.message); });
    });
    sdk->SetClientListener(std::make_shared<MyQuillonClientListener>());
    sdk->SetBannerAdListener(std::make_shared<MyQuillonBannerAdListener>());
    sdk->SetInterstitialAdListener(std::make_shared<MyQuillonInterstitialAdListener>());
    sdk->SetRewardedVideoAdListener(std::make_shared<MyQuillonRewardedVideoAdListener>());
}

// Returns "0" once a video was requested or the reward was paid at once, and ConfigExtension's
// message 2 if no video can be shown. So "0" does not mean that the callback has run. On message 2
// the callback is never called.
std::string SDKManager::ShowRewardedVideo(RewardCallback onEndCallBack) {
    if (IsOpen() && !SkipADs()) {
        auto* sdk = QuillonNS::QuillonSDK::GetInstance();
        bool ready = false;
        if (!Guarded([&] { ready = sdk->HasRewardedVideoAd(gameName); }) || !ready) return ConfigExtension::ToMsg(2);
        engine::Connection added;
        if (onEndCallBack) {
            // One failing callback must not keep the others from being paid.
            added = onRewardEvent.Connect([callback = std::move(onEndCallBack)](std::string gameEntry) {
                Guarded([&] { callback(std::move(gameEntry)); });
            });
        }
        // The callback is connected before this call, so even a reward arriving during it would be
        // paid.
        if (!Guarded([&] { sdk->ShowRewardedVideoAd(gameName); })) {
            // No video will play, so nothing may wait for its reward.
            added.Disconnect();
            return ConfigExtension::ToMsg(2);
        }
        // Waits for the reward, which takes every waiting callback at once.
        added.Detach();
        return "0";
    }
    // A skipped video counts like a watched one, which onReward counts; with ads closed nothing is
    // counted.
    if (IsOpen() && SkipADs()) PlayerMananger::Instance().AddAdCount(1);
    if (onEndCallBack) onEndCallBack(gameName);
    return "0";
}

void SDKManager::ShowBannerAD(QuillonNS::BannerADPosition bannerADPosition) {
    if (!IsOpen() || SkipADs()) return;
    Guarded([&] { QuillonNS::QuillonSDK::GetInstance()->ShowBannerAd(bannerADPosition); });
}

void SDKManager::CloseBannerAD() {
    // Not tied to the switches, so a banner shown earlier can still be dismissed after they
    // change.
    Guarded([] { QuillonNS::QuillonSDK::GetInstance()->DismissBannerAd(); });
}

void SDKManager::PayReward(const std::string& gameEntry) {
    // Taken out first: a callback that asks for the next video waits for the
    // next reward instead of being cleared with this one.
    engine::Event<std::string> waiting = std::move(onRewardEvent);
    // With A and B waiting, one reward pays both; a callback C added by A during Invoke lands in
    // this fresh event.
    onRewardEvent = engine::Event<std::string>();
    waiting.Invoke(gameEntry);
}

// ---- listeners ---------------------------------------------------------------

void SDKManager::MyQuillonClientListener::onStuffTurnChanged(bool isOpen) {
    if (GameManager::Instance) GameManager::Instance->NoticeChangeOpen(isOpen);
    DebugMrg::Log(std::string("onStuffTurnChanged:") + (isOpen ? "True" : "False"));
}

void SDKManager::MyQuillonClientListener::onInviteCode(const std::string& inviteCode) {
    SDKManager::InviteCode = inviteCode;
    DebugMrg::Log("onInviteCode:" + inviteCode);
}

void SDKManager::MyQuillonBannerAdListener::onBannerShow(const std::string& gameEntry) {
    engine::Log::Info("[BannerAdListener] onBannerShow: " + gameEntry);
}

void SDKManager::MyQuillonBannerAdListener::onBannerClicked(const std::string& gameEntry) {
    engine::Log::Info("[BannerAdListener] onBannerClicked: " + gameEntry);
}

void SDKManager::MyQuillonBannerAdListener::onBannerClose(const std::string& gameEntry) {
    engine::Log::Info("[BannerAdListener] onBannerClose: " + gameEntry);
}

void SDKManager::MyQuillonInterstitialAdListener::onInterstitialAdShow(const std::string& gameEntry) {
    engine::Log::Info("[InterstitialAdListener] onInterstitialAdShow: " + gameEntry);
}

void SDKManager::MyQuillonInterstitialAdListener::onInterstitialAdClicked(const std::string& gameEntry) {
    engine::Log::Info("[InterstitialAdListener] onInterstitialAdClicked: " + gameEntry);
}

void SDKManager::MyQuillonInterstitialAdListener::onInterstitialAdClose(const std::string& gameEntry) {
    if (auto& closed = SDKManager::Instance().InterstitialAdCloseEvent) {
        // The copy keeps the callable alive if it replaces InterstitialAdCloseEvent while running.
        // The event is not cleared, so it runs again at the next close.
        auto call = closed;
        call(gameEntry);
    }
    engine::Log::Info("[InterstitialAdListener] onInterstitialAdClose: " + gameEntry);
}

void SDKManager::MyQuillonRewardedVideoAdListener::onRewardedVideoAdPlayStart(const std::string& gameEntry) {
    DebugMrg::Log("onRewardedVideoAdPlayStart:" + gameEntry);
    SetMusicVolume(0);
}

void SDKManager::MyQuillonRewardedVideoAdListener::onRewardedVideoAdClosed(const std::string& gameEntry) {
    DebugMrg::Log("onRewardedVideoAdClosed:" + gameEntry);
    SetMusicVolume(1);
    // Runs after the volume is restored, so a handler that sets its own volume has the last word.
    if (auto& closed = SDKManager::Instance().rewardedVideoClosed; !closed.Empty()) closed.Invoke();
}

void SDKManager::MyQuillonRewardedVideoAdListener::onRewardedVideoAdPlayClicked(const std::string& gameEntry) {
    (void)gameEntry;
}

void SDKManager::MyQuillonRewardedVideoAdListener::onReward(const std::string& gameEntry) {
    DebugMrg::Log("onReward:" + gameEntry);
    // Counted once per reward, however many callbacks wait, and before they run.
    PlayerMananger::Instance().AddAdCount(1);
    SDKManager::Instance().PayReward(gameEntry);
}
