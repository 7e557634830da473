#pragma once
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/bridge/PluginClass.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "plugin/DesktopPluginSettings.h"
#include "plugin/EventFileWriter.h"
#include "plugin/IAdOverlay.h"
#include "plugin/InviteCodeStore.h"
#include "plugin/StackSymbols.h"

namespace zavrel::plugin {

// The advertising, analytics and error-reporting plug-in of the desktop
// game. It answers the same calls as the phone's and sends the same
// messages back to "QuillonCallbackManager":
//
// - "init": onPluginInitSuccess a couple of frames later, then
//   onStuffTurnChanged with the configured switch and onInviteCode with the
//   data folder's code.
// - Rewarded videos: a full-screen ad with a countdown in game time;
//   onRewardedVideoAdPlayStart at once, onReward when the countdown ends,
//   onRewardedVideoAdClosed when it is closed. The close button before the
//   end first asks, as ad players do, whether to give up the reward; the
//   countdown holds while it asks. Headless it closes by itself right after
//   the reward.
// - Interstitials likewise, without a reward; banners as a strip at the
//   bottom or top centre.
// - Analytics and error reports go, one JSON object a line, to
//   analytics.jsonl and errors.jsonl in the data folder, on a writer thread.
//   A report's stack trace gets, frame by frame, the function and the source
//   line where the debugging symbols are there (StackSymbols).
//
// Advertisement calls belong to the main thread, as the game makes them;
// analytics and error reports may come from any thread.
class DesktopAdPlugin : public engine::PluginClass, public std::enable_shared_from_this<DesktopAdPlugin> {
public:
    static constexpr const char* ReceiverName = "QuillonCallbackManager";
    static constexpr const char* ObjectName = "[DesktopAds]";
    static constexpr const char* AnalyticsFile = "analytics.jsonl";
    static constexpr const char* ErrorsFile = "errors.jsonl";
    static constexpr double InterstitialSeconds = 3;
    static constexpr int InitDelayFrames = 2;

    struct Options {
        DesktopPluginSettings settings;
        // Headless: a full-screen ad ends by itself when its countdown does.
        bool closesByItself = true;
        // Null: the on-screen one.
        std::unique_ptr<IAdOverlay> overlay;
    };

    // Registers a new one in the running engine under the settings' class name.
    static std::shared_ptr<DesktopAdPlugin> Install(Options options);
    // With the settings of the running engine's "Settings" asset.
    static std::shared_ptr<DesktopAdPlugin> Install(bool closesByItself = true);

    explicit DesktopAdPlugin(Options options);
    ~DesktopAdPlugin() override;

    // For automation ("ads ready" / "ads unready"): whether any ad is there.
    void SetFill(bool ready) { fill = ready; }
    bool Fill() const { return fill; }
    // The player's close button: at once once the reward is earned (and for
    // interstitials); before that it asks first (ConfirmingClose).
    void RequestClose();
    bool ConfirmingClose() const { return showing && showing->confirming; }
    // The answer "continue": the question goes, the countdown goes on.
    void KeepWatching();
    // Closes the ad now; a video closed before its end gives no reward.
    void CloseAd();
    void ClickAd();
    void ClickBanner();

    bool IsShowingAd() const { return showing.has_value(); }
    std::optional<AdKind> ShowingKind() const;
    // Seconds left on the countdown; 0 when none runs.
    double RemainingSeconds() const;
    std::optional<BannerPlace> Banner() const { return banner; }
    const DesktopPluginSettings& Settings() const { return settings; }
    const std::string& DataFolder() const { return folder; }
    // Waits until every analytics line and error report so far is on disk.
    void FlushFiles();

    void OnRegistered(engine::MessageSender send) override;
    void OnUnregistered() override;
    bool IsRegistered() const { return registered; }

    // One frame of game time; its component calls it.
    void Tick(double deltaTime);

private:
    struct FullScreenAd {
        AdKind kind;
        std::string gameEntry;
        double length = 0;
        double elapsed = 0;
        bool finished = false;
        bool confirming = false;
    };

    void DefineMethods();
    void Send(const std::string& method, const std::string& argument);
    bool Roll() const;
    bool HasVideo() const;
    void Show(AdKind kind, const std::string& gameEntry);
    void ShowBanner(int position);
    void DismissBanner();
    void AnswerInit();
    void Record(const char* file, nlohmann::ordered_json record);
    void Analytics(const char* method, const std::string& name, const std::string* value, const std::string* data,
                   const int* number);

    const DesktopPluginSettings settings;
    const bool closesByItself;
    const std::string folder;
    const std::shared_ptr<StackSymbols> symbols; // the writer's, for error reports
    const std::unique_ptr<EventFileWriter> writer;
    std::unique_ptr<IAdOverlay> overlay;
    InviteCodeStore inviteCodes;
    engine::MessageSender sender;
    engine::Handle<engine::SceneObject> root;
    bool registered = false;

    // Main thread only.
    bool fill = true;
    double clock = 0; // game time seen by this plug-in
    std::optional<double> lastVideoClosedAt;
    int initFramesLeft = -1;
    std::string sdkVersion;
    std::optional<FullScreenAd> showing;
    std::optional<BannerPlace> banner;
};

} // namespace zavrel::plugin
