#pragma once
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "game/ads/BannerADPosition.h"
#include "game/ads/QuillonListeners.h"
#include "game/common/runtime/SingleModel.h"

// The game's one way to advertising: rewarded videos, banners and the
// invite code, under the root's switches isOpen and skipADs.
class SDKManager : public SingleModel<SDKManager> {
public:
    using RewardCallback = std::function<void(std::string)>;

    class MyQuillonClientListener : public QuillonNS::QuillonClientListener {
    public:
        void onStuffTurnChanged(bool isOpen) override;
        void onInviteCode(const std::string& inviteCode) override;
    };

    class MyQuillonBannerAdListener : public QuillonNS::QuillonBannerAdListener {
    public:
        void onBannerShow(const std::string& gameEntry) override;
        void onBannerClicked(const std::string& gameEntry) override;
        void onBannerClose(const std::string& gameEntry) override;
    };

    class MyQuillonInterstitialAdListener : public QuillonNS::QuillonInterstitialAdListener {
    public:
        void onInterstitialAdShow(const std::string& gameEntry) override;
        void onInterstitialAdClicked(const std::string& gameEntry) override;
        void onInterstitialAdClose(const std::string& gameEntry) override;
    };

    class MyQuillonRewardedVideoAdListener : public QuillonNS::QuillonRewardedVideoAdListener {
    public:
        void onRewardedVideoAdPlayStart(const std::string& gameEntry) override;
        void onRewardedVideoAdClosed(const std::string& gameEntry) override;
        void onRewardedVideoAdPlayClicked(const std::string& gameEntry) override;
        void onReward(const std::string& gameEntry) override;
    };

    // Starts the plug-in and registers the four listeners; once per run.
    void Init();
    // "0" when the reward is on its way (or already paid); otherwise the text
    // to show the player, and the callback is dropped.
    std::string ShowRewardedVideo(RewardCallback onEndCallBack);
    void ShowBannerAD(QuillonNS::BannerADPosition bannerADPosition);
    void CloseBannerAD();

    RewardCallback InterstitialAdCloseEvent;
    // The callbacks waiting for the next reward, in request order.
    engine::Event<std::string> onRewardEvent;
    // A rewarded video was closed, after its reward or without one; a caller
    // that waits for a reward learns here that none is coming.
    engine::Event<> rewardedVideoClosed;
    static inline const std::string gameName = "zavrel";
    static inline std::string InviteCode;

private:
    // Runs and clears the waiting callbacks.
    void PayReward(const std::string& gameEntry);
};
