/*
 * Turns each plug-in operation into a static call on the Java class named in the settings.
 * StaticSetUp stores that class name and places the message receiver, so it has to run before the
 * other methods. Calls go out through Call, which opens a class handle for one call, while results
 * and ad events come back through QuillonCallbackManager, where the listener setters store their
 * argument.
 */
#include "game/ads/QuillonAndroid.h"

#include "engine/core/Log.h"
#include "game/ads/QuillonCallbackManager.h"
#include "game/core/config/GameSettings.h"

namespace QuillonNS {

void QuillonAndroid::StaticSetUp() {
    ANDROID_CLASS_NAME = GameSettings::Current().pluginClassName;
    engine::Log::Info("static QuillonAndroid");
    InitCallbackManager();
    engine::Log::Info("static QuillonAndroid success");
}

void QuillonAndroid::Init(InitSuccessDelegate success, InitFailedDelegate failed) {
    // StaticSetUp makes no receiver when no engine is running, and a receiver can be removed
    // later, so Init makes one if none is live.
    if (!QuillonCallbackManager::Instance) InitCallbackManager();
    // Both delegates are stored before "init" is called, so a result that arrives early still
    // finds them.
    QuillonCallbackManager::InitSuccessResultDelegate = std::move(success);
    QuillonCallbackManager::InitFailedResultDelegate = std::move(failed);
    engine::Log::Info("[QuillonAndroid ] _init -1");
    {
        // The block releases this handle before LogVersion makes calls with handles of its own. If
        // "init" throws, the versions are not logged but the delegates stay set.
        engine::ClassHandle javaClass(ANDROID_CLASS_NAME);
        engine::Log::Info("[QuillonAndroid ] _init -2");
        javaClass.CallStatic("init", PLUGIN_SDK_VERSION);
        engine::Log::Info("[QuillonAndroid ] _init -3");
    }
    LogVersion();
}

void QuillonAndroid::SetClientListener(std::shared_ptr<QuillonClientListener> listener) {
    QuillonCallbackManager::SetQuillonClientListener(std::move(listener));
}

void QuillonAndroid::SetBannerAdListener(std::shared_ptr<QuillonBannerAdListener> listener) {
    QuillonCallbackManager::SetQuillonBannerAdListener(std::move(listener));
}

// The plug-in takes a plain integer, so topCenter is sent as 2.
void QuillonAndroid::ShowBannerAd(BannerADPosition position) { Call("showBannerAd", static_cast<int>(position)); }

void QuillonAndroid::DismissBannerAd() { Call("dismissBannerAd"); }

void QuillonAndroid::SetInterstitialAdListener(std::shared_ptr<QuillonInterstitialAdListener> listener) {
    QuillonCallbackManager::SetQuillonInterstitialAdListener(std::move(listener));
}

bool QuillonAndroid::HasInterstitialAd(const std::string& gameEntry) {
    return Call<bool>("hasInterstitialAd", gameEntry);
}

void QuillonAndroid::ShowInterstitialAd(const std::string& gameEntry) { Call("showInterstitialAd", gameEntry); }

void QuillonAndroid::SetRewardedVideoAdListener(std::shared_ptr<QuillonRewardedVideoAdListener> listener) {
    QuillonCallbackManager::SetQuillonRewardedVideoAdListener(std::move(listener));
}

bool QuillonAndroid::HasRewardedVideoAd(const std::string& gameEntry) {
    return Call<bool>("hasRewardedVideoAd", gameEntry);
}

void QuillonAndroid::ShowRewardedVideoAd(const std::string& gameEntry) { Call("showRewardedVideoAd", gameEntry); }

void QuillonAndroid::LogEvent(const std::string& name) { Call("logEvent", name); }

void QuillonAndroid::LogEventStatus(const std::string& name, const std::string& value) {
    Call("logEventStatus", name, value);
}

// The map crosses the bridge as one JSON string: name=a, value=b becomes {"name":"a","value":"b"}.
void QuillonAndroid::LogEventNormal(const std::string& name, const StringMap& data) {
    Call("logEventNormal", name, ToJson(data));
}

void QuillonAndroid::ReportError(const std::string& msg, const std::string& title) {
    (void)title;
    Call("reportError", msg);
}

void QuillonAndroid::OnEventK(const std::string& eventName) { Call("onEvent", eventName); }

// Shares the method name "onEvent" with OnEventK; only the extra argument tells the two calls
// apart.
void QuillonAndroid::OnEventKV(const std::string& eventName, const std::string& value) {
    Call("onEvent", eventName, value);
}

void QuillonAndroid::OnEventKMap(const std::string& eventName, const StringMap& data) {
    Call("onEventMap", eventName, ToJson(data));
}

void QuillonAndroid::OnEventKMapValue(const std::string& eventName, const StringMap& data, int value) {
    Call("onEventValue", eventName, ToJson(data), value);
}

} // namespace QuillonNS
