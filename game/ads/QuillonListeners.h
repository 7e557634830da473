/*
 * Declares the four interfaces through which plug-in events reach the game. QuillonCallbackManager
 * holds at most one listener of each kind and calls it with the message text as received, except
 * for the on/off state, which it first turns into a bool.
 */
#pragma once
#include <string>

namespace QuillonNS {

// What the game implements to hear from the plug-in; every call comes on the
// main thread.

class QuillonClientListener {
public:
    virtual ~QuillonClientListener() = default;
    // May also come from inside the registering call, when the last message had found no listener.
    virtual void onStuffTurnChanged(bool isOpen) = 0;
    virtual void onInviteCode(const std::string& inviteCode) = 0;
};

class QuillonBannerAdListener {
public:
    virtual ~QuillonBannerAdListener() = default;
    virtual void onBannerShow(const std::string& gameEntry) = 0;
    virtual void onBannerClicked(const std::string& gameEntry) = 0;
    virtual void onBannerClose(const std::string& gameEntry) = 0;
};

class QuillonInterstitialAdListener {
public:
    virtual ~QuillonInterstitialAdListener() = default;
    virtual void onInterstitialAdShow(const std::string& gameEntry) = 0;
    virtual void onInterstitialAdClicked(const std::string& gameEntry) = 0;
    virtual void onInterstitialAdClose(const std::string& gameEntry) = 0;
};

class QuillonRewardedVideoAdListener {
public:
    virtual ~QuillonRewardedVideoAdListener() = default;
    virtual void onRewardedVideoAdPlayStart(const std::string& gameEntry) = 0;
    virtual void onRewardedVideoAdClosed(const std::string& gameEntry) = 0;
    virtual void onRewardedVideoAdPlayClicked(const std::string& gameEntry) = 0;
    // Separate from onRewardedVideoAdClosed: closing a video does not by itself mean a reward.
    virtual void onReward(const std::string& gameEntry) = 0;
};

} // namespace QuillonNS
