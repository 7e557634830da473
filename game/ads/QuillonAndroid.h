#pragma once
#include <string>
#include <utility>

#include "engine/bridge/ClassHandle.h"
#include "game/ads/QuillonBase.h"

namespace QuillonNS {

// Every operation is a static call on the plug-in's class. A failing call
// reaches the caller as an engine::BridgeError once the class handle has
// been released; nothing here catches it.
class QuillonAndroid : public QuillonBase {
public:
    void Init(InitSuccessDelegate success, InitFailedDelegate failed) override;
    void SetClientListener(std::shared_ptr<QuillonClientListener> listener) override;
    void SetBannerAdListener(std::shared_ptr<QuillonBannerAdListener> listener) override;
    void ShowBannerAd(BannerADPosition position) override;
    void DismissBannerAd() override;
    void SetInterstitialAdListener(std::shared_ptr<QuillonInterstitialAdListener> listener) override;
    bool HasInterstitialAd(const std::string& gameEntry) override;
    void ShowInterstitialAd(const std::string& gameEntry) override;
    void SetRewardedVideoAdListener(std::shared_ptr<QuillonRewardedVideoAdListener> listener) override;
    bool HasRewardedVideoAd(const std::string& gameEntry) override;
    void ShowRewardedVideoAd(const std::string& gameEntry) override;
    void LogEvent(const std::string& name) override;
    void LogEventStatus(const std::string& name, const std::string& value) override;
    void LogEventNormal(const std::string& name, const StringMap& data) override;
    // Only `msg` goes to the plug-in.
    void ReportError(const std::string& msg, const std::string& title) override;
    void OnEventK(const std::string& eventName) override;
    void OnEventKV(const std::string& eventName, const std::string& value) override;
    void OnEventKMap(const std::string& eventName, const StringMap& data) override;
    void OnEventKMapValue(const std::string& eventName, const StringMap& data, int value) override;

protected:
    QuillonAndroid() = default;
    // Runs once, before the first instance is made.
    static void StaticSetUp();

private:
    template <class R = void, class... A>
    static R Call(const std::string& method, A&&... args) {
        engine::ClassHandle javaClass(ANDROID_CLASS_NAME);
        return javaClass.CallStatic<R>(method, std::forward<A>(args)...);
    }

    // From the settings; written once by StaticSetUp, before any other
    // thread can reach an instance, and only read afterwards.
    static inline std::string ANDROID_CLASS_NAME;
};

} // namespace QuillonNS
