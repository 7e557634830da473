#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "game/ads/ClientData.h"
#include "game/ads/QuillonListeners.h"
#include "game/ads/QuillonResults.h"

namespace QuillonNS {

// The receiver of the plug-in's messages, on the object "QuillonCallbackManager",
// and the holder of the game's listeners. It also forwards every error and
// exception log line, from whichever thread writes it, to the plug-in.
//
// The fields are statics, as the plug-in addresses one receiver for the
// whole run; they are touched on the main thread only.
class QuillonCallbackManager : public engine::Component {
public:
    static inline const std::string TAG = "[QuillonCallbackManager] ";
    static inline QuillonCallbackManager* Instance = nullptr;
    static inline QuillonNS::ClientData ClientData;
    static inline std::function<void(InitSuccessResult)> InitSuccessResultDelegate;
    static inline std::function<void(InitFailedResult)> InitFailedResultDelegate;
    static inline std::shared_ptr<QuillonNS::QuillonClientListener> QuillonClientListener;
    static inline std::shared_ptr<QuillonNS::QuillonBannerAdListener> QuillonBannerAdListener;
    static inline std::shared_ptr<QuillonNS::QuillonInterstitialAdListener> QuillonInterstitialAdListener;
    static inline std::shared_ptr<QuillonNS::QuillonRewardedVideoAdListener> QuillonRewardedVideoAdListener;

    // Replays the cached client events to a listener that is not none.
    static void SetQuillonClientListener(std::shared_ptr<QuillonNS::QuillonClientListener> listener);
    static void SetQuillonBannerAdListener(std::shared_ptr<QuillonNS::QuillonBannerAdListener> listener);
    static void SetQuillonInterstitialAdListener(std::shared_ptr<QuillonNS::QuillonInterstitialAdListener> listener);
    static void SetQuillonRewardedVideoAdListener(std::shared_ptr<QuillonNS::QuillonRewardedVideoAdListener> listener);

    // A new run: forgets the cached events, callbacks and listeners of the
    // previous one and lets a new receiver take over.
    static void ResetRun();

    ~QuillonCallbackManager() override;
    void Awake() override;
    void OnDestroy() override;

    // The messages, also reachable by name.
    void onPluginInitSuccess(const std::string& args);
    void onPluginInitFailed(const std::string& args);
    void onStuffTurnChanged(const std::string& args);
    void onInviteCode(const std::string& args);
    void onBannerShow(const std::string& args);
    void onBannerClicked(const std::string& args);
    void onBannerClose(const std::string& args);
    void onInterstitialAdShow(const std::string& args);
    void onInterstitialAdClicked(const std::string& args);
    void onInterstitialAdClose(const std::string& args);
    void onRewardedVideoAdPlayStart(const std::string& args);
    void onRewardedVideoAdPlayClicked(const std::string& args);
    void onReward(const std::string& args);
    void onRewardedVideoAdClosed(const std::string& args);

private:
    static void ForwardLog(const engine::LogMessage& message);
    void StopReceiving();

    engine::Log::ListenerId logListener = 0;
    // Read by the log listener on any thread; only the live receiver forwards,
    // so a second receiver waiting for its removal never doubles a report.
    std::shared_ptr<std::atomic<bool>> forwarding = std::make_shared<std::atomic<bool>>(false);
};

} // namespace QuillonNS
