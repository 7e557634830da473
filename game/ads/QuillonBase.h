#pragma once
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/ads/BannerADPosition.h"
#include "game/ads/QuillonListeners.h"
#include "game/ads/QuillonResults.h"

namespace QuillonNS {

// Event data for the plug-in; sent as one JSON object in insertion order.
using StringMap = nlohmann::ordered_map<std::string, std::string>;
using InitSuccessDelegate = std::function<void(InitSuccessResult)>;
using InitFailedDelegate = std::function<void(InitFailedResult)>;

// What the game can ask of the advertising and analytics plug-in.
class QuillonBase {
public:
    static inline const std::string PLUGIN_SDK_VERSION = "1.0.8";
    // Reported next to the SDK version.
    static inline const std::string ENGINE_VERSION = "zavrel-engine-1.0";

    virtual ~QuillonBase() = default;

    virtual void Init(InitSuccessDelegate success, InitFailedDelegate failed) = 0;
    virtual void SetClientListener(std::shared_ptr<QuillonClientListener> listener) = 0;
    virtual void SetBannerAdListener(std::shared_ptr<QuillonBannerAdListener> listener) = 0;
    virtual void ShowBannerAd(BannerADPosition position) = 0;
    virtual void DismissBannerAd() = 0;
    virtual void SetInterstitialAdListener(std::shared_ptr<QuillonInterstitialAdListener> listener) = 0;
    virtual bool HasInterstitialAd(const std::string& gameEntry) = 0;
    virtual void ShowInterstitialAd(const std::string& gameEntry) = 0;
    virtual void SetRewardedVideoAdListener(std::shared_ptr<QuillonRewardedVideoAdListener> listener) = 0;
    virtual bool HasRewardedVideoAd(const std::string& gameEntry) = 0;
    virtual void ShowRewardedVideoAd(const std::string& gameEntry) = 0;
    virtual void LogEvent(const std::string& name) = 0;
    virtual void LogEventStatus(const std::string& name, const std::string& value) = 0;
    virtual void LogEventNormal(const std::string& name, const StringMap& data) = 0;
    virtual void ReportError(const std::string& msg, const std::string& title) = 0;
    virtual void OnEventK(const std::string& eventName) = 0;
    virtual void OnEventKV(const std::string& eventName, const std::string& value) = 0;
    virtual void OnEventKMap(const std::string& eventName, const StringMap& data) = 0;
    virtual void OnEventKMapValue(const std::string& eventName, const StringMap& data, int value) = 0;

    // The data as one JSON object with string members.
    static std::string ToJson(const StringMap& data);

protected:
    // Puts the receiver object "QuillonCallbackManager" into the running scene.
    static void InitCallbackManager();
    // On the main thread: a new engine (a new run, or a new test) gets a
    // fresh receiver and forgets what the previous run's plug-in said.
    static void RefreshCallbackManager();
    void LogVersion();
};

} // namespace QuillonNS
