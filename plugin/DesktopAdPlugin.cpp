/*
 * Stands in for an advertisement SDK on the desktop: calls arrive by method name over the bridge,
 * and answers go back as named messages through the sender. Show starts a full-screen ad, Tick
 * runs its time and sends the reward, and CloseAd ends it, while the overlay reports presses
 * through callbacks. `showing` and `banner` record what is up, and nearly every method checks them
 * first. Analytics and error reports take a separate path, as JSON lines handed to the file
 * writer.
 */
#include "plugin/DesktopAdPlugin.h"

#include "engine/assets/AssetStore.h"
#include "engine/bridge/Bridge.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "plugin/DesktopAdDriver.h"
#include "plugin/UiAdOverlay.h"

namespace zavrel::plugin {
namespace {

using Json = nlohmann::ordered_json;

std::string CurrentDataDir() {
    engine::Engine* engine = engine::Engine::Current();
    return engine ? engine->Options().dataDir : std::string();
}

const char* PlaceName(BannerPlace place) { return place == BannerPlace::TopCenter ? "topCenter" : "bottomCenter"; }

// Indent -1 keeps a record on one line. The replace handler puts a substitute character where the
// text is not valid UTF-8 instead of throwing, so a badly encoded name is still written.
std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

} // namespace

std::shared_ptr<DesktopAdPlugin> DesktopAdPlugin::Install(Options options) {
    // A shared pointer has to own the plug-in before it is registered, because OnRegistered uses
    // weak_from_this, which is empty without an owner.
    auto plugin = std::make_shared<DesktopAdPlugin>(std::move(options));
    engine::Bridge::Register(plugin->settings.pluginClassName, plugin);
    return plugin;
}

std::shared_ptr<DesktopAdPlugin> DesktopAdPlugin::Install(bool closesByItself) {
    engine::Engine* engine = engine::Engine::Current();
    // The settings are read from the engine's assets, so this overload cannot work before an
    // engine runs; the one taking Options does not check.
    if (!engine) throw std::logic_error("The desktop ads plug-in needs a running engine");
    Options options;
    options.settings = DesktopPluginSettings::FromAssets(engine->Assets());
    options.closesByItself = closesByItself;
    return Install(std::move(options));
}

// Members are initialised in the order the class declares them, not in the order of this list.
// `settings` and `folder` must therefore stay declared before the writer, which uses both, and
// `folder` before the invite codes. A file limit below 1024 bytes is replaced by the writer's
// default; 1024 itself is taken as it is.
DesktopAdPlugin::DesktopAdPlugin(Options options)
    : settings(std::move(options.settings)),
      closesByItself(options.closesByItself),
      folder(CurrentDataDir()),
      symbols(std::make_shared<StackSymbols>()),
      writer(
          std::make_unique<EventFileWriter>(folder, settings.pluginEventFileMaxBytes >= 1024
                                                        ? static_cast<std::uint64_t>(settings.pluginEventFileMaxBytes)
                                                        : EventFileWriter::defaultMaxBytes)),
      overlay(options.overlay ? std::move(options.overlay) : std::make_unique<UiAdOverlay>()),
      inviteCodes(folder) {
    DefineMethods();
}

// The writer goes last (members in reverse), writing what is still queued.
DesktopAdPlugin::~DesktopAdPlugin() = default;

void DesktopAdPlugin::DefineMethods() {
    using S = std::string;
    Define<void(S)>("init", [this](const S& version) {
        // Nothing is answered yet: this starts a countdown that Tick runs, and AnswerInit follows
        // when it ends. Calling init again restarts the countdown with the new version.
        sdkVersion = version;
        initFramesLeft = InitDelayFrames;
    });
    Define<void(int)>("showBannerAd", [this](int position) { ShowBanner(position); });
    Define<void()>("dismissBannerAd", [this] { DismissBanner(); });
    // The entry is ignored, and there is no cool-down as there is for videos. Each call rolls
    // anew, so two calls in a row can disagree when the fill rate lies between 0 and 1.
    Define<bool(S)>("hasInterstitialAd", [this](const S&) { return fill && !showing && Roll(); });
    Define<void(S)>("showInterstitialAd", [this](const S& entry) { Show(AdKind::Interstitial, entry); });
    Define<bool(S)>("hasRewardedVideoAd", [this](const S&) { return HasVideo(); });
    Define<void(S)>("showRewardedVideoAd", [this](const S& entry) { Show(AdKind::RewardedVideo, entry); });

    Define<void(S)>("logEvent", [this](const S& name) { Analytics("logEvent", name, nullptr, nullptr, nullptr); });
    Define<void(S, S)>("logEventStatus", [this](const S& name, const S& value) {
        Analytics("logEventStatus", name, &value, nullptr, nullptr);
    });
    Define<void(S, S)>("logEventNormal", [this](const S& name, const S& data) {
        Analytics("logEventNormal", name, nullptr, &data, nullptr);
    });
    Define<void(S)>("onEvent", [this](const S& name) { Analytics("onEvent", name, nullptr, nullptr, nullptr); });
    Define<void(S, S)>("onEvent",
                       [this](const S& name, const S& value) { Analytics("onEvent", name, &value, nullptr, nullptr); });
    Define<void(S, S)>(
        "onEventMap", [this](const S& name, const S& data) { Analytics("onEventMap", name, nullptr, &data, nullptr); });
    Define<void(S, S, int)>("onEventValue", [this](const S& name, const S& data, int value) {
        Analytics("onEventValue", name, nullptr, &data, &value);
    });
    Define<void(S)>("reportError", [this](const S& msg) {
        Json line = Json::object();
        // Taken now rather than in the queued job, so the line carries the time of the report, not
        // of the writing.
        line["time"] = engine::Clock::UnixMilliseconds();
        line["message"] = msg;
        // The trace's frames are named on the writer thread: looking them up
        // reads the debugging symbols, too slow for the reporting thread.
        writer->Append(ErrorsFile, [symbols = symbols, line = std::move(line)]() mutable {
            // The job holds its own share of the symbols and its own copy of the line, so it reads
            // nothing from the plug-in while on the other thread.
            line["message"] = symbols->Annotate(line["message"].get<std::string>());
            return Dump(line);
        });
    });
}

void DesktopAdPlugin::OnRegistered(engine::MessageSender send) {
    sender = std::move(send);
    registered = true;
    // With the object already there, a repeated registration only replaces the sender.
    if (root) return;
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return;
    engine::Scene& scene = engine->GetScene();
    engine::SceneObject* object = scene.CreateObject(ObjectName);
    scene.DontDestroyOnLoad(object);
    object->AddComponent<DesktopAdDriver>(weak_from_this());
    root = object;
    // The actions hold the plug-in weakly. The plug-in owns the overlay, so an owning pointer kept
    // in there would close a circle and neither would ever be freed. A press after the plug-in has
    // gone does nothing.
    std::weak_ptr<DesktopAdPlugin> self = weak_from_this();
    overlay->Attach(object, OverlayActions{
                                [self] {
                                    if (auto p = self.lock()) p->RequestClose();
                                },
                                [self] {
                                    if (auto p = self.lock()) p->ClickAd();
                                },
                                [self] {
                                    if (auto p = self.lock()) p->ClickBanner();
                                },
                                [self] {
                                    if (auto p = self.lock()) p->KeepWatching();
                                },
                                [self] {
                                    if (auto p = self.lock()) p->CloseAd();
                                },
                            });
}

void DesktopAdPlugin::OnUnregistered() {
    registered = false;
    sender = nullptr;
    // Its object goes at its next frame, or with the scene when the engine ends.
    root.Reset();
    writer->Flush();
}

// Without a sender the message is dropped, not queued for a later registration.
void DesktopAdPlugin::Send(const std::string& method, const std::string& argument) {
    if (sender) sender(ReceiverName, method, argument);
}

// Rates of 1 and above or 0 and below are settled without drawing a random number, so they are
// certain answers. At 0.3 the answer is yes when the drawn value is below 0.3.
bool DesktopAdPlugin::Roll() const {
    if (settings.pluginFillRate >= 1) return true;
    if (settings.pluginFillRate <= 0) return false;
    return engine::Random::Value() < settings.pluginFillRate;
}

bool DesktopAdPlugin::HasVideo() const {
    if (!fill || showing) return false;
    // Measured on the plug-in's own clock, the sum of Tick's frame times. With a cool-down of 30
    // and a video closed at 100, the answer is no until the clock reaches 130, and from then on
    // the roll decides.
    if (lastVideoClosedAt && clock - *lastVideoClosedAt < settings.pluginCoolDownSeconds) return false;
    return Roll();
}

// Asks about neither fill nor cool-down: those shape only the "has" answers, and a caller that
// skips them still gets its ad.
void DesktopAdPlugin::Show(AdKind kind, const std::string& gameEntry) {
    if (showing) {
        engine::Log::Warning("Desktop ads: an advertisement is already on screen; this one is not shown");
        return;
    }
    const bool video = kind == AdKind::RewardedVideo;
    const double length = video ? settings.pluginVideoSeconds : InterstitialSeconds;
    // Set before the message and the overlay call, so code reached from either already finds an ad
    // on screen.
    showing = FullScreenAd{kind, gameEntry, length};
    Send(video ? "onRewardedVideoAdPlayStart" : "onInterstitialAdShow", gameEntry);
    overlay->ShowFullScreen(kind, gameEntry, length);
    overlay->SetRemaining(length, 0);
}

// An interstitial, or a video that has played out, closes at once. An unfinished video asks first,
// and Tick holds its time until KeepWatching or CloseAd settles the question. Pressing again while
// the question is open changes nothing.
void DesktopAdPlugin::RequestClose() {
    if (!showing) return;
    if (showing->kind != AdKind::RewardedVideo || showing->finished) {
        CloseAd();
        return;
    }
    if (showing->confirming) return;
    showing->confirming = true;
    overlay->ShowCloseConfirm();
}

void DesktopAdPlugin::KeepWatching() {
    if (!showing || !showing->confirming) return;
    showing->confirming = false;
    overlay->HideCloseConfirm();
}

void DesktopAdPlugin::CloseAd() {
    if (!showing) return;
    // Copied, then cleared before anything is called: the messages below still need the kind and
    // the entry, and a Show made in response to them must not be refused because of the ad that is
    // closing.
    FullScreenAd ad = *showing;
    showing.reset();
    if (ad.confirming) overlay->HideCloseConfirm();
    overlay->HideFullScreen();
    if (ad.kind == AdKind::RewardedVideo) {
        // Set whether or not the video was watched to its end, so giving up on one starts the
        // cool-down too. The reward does not come from here; Tick sends it.
        lastVideoClosedAt = clock;
        Send("onRewardedVideoAdClosed", ad.gameEntry);
    } else {
        Send("onInterstitialAdClose", ad.gameEntry);
    }
}

void DesktopAdPlugin::ClickAd() {
    if (!showing) return;
    Send(showing->kind == AdKind::RewardedVideo ? "onRewardedVideoAdPlayClicked" : "onInterstitialAdClicked",
         showing->gameEntry);
}

void DesktopAdPlugin::ClickBanner() {
    if (banner) Send("onBannerClicked", PlaceName(*banner));
}

std::optional<AdKind> DesktopAdPlugin::ShowingKind() const {
    if (!showing) return std::nullopt;
    return showing->kind;
}

double DesktopAdPlugin::RemainingSeconds() const {
    if (!showing) return 0;
    // Time keeps running after the end while the ad waits to be closed, so the difference can go
    // below zero: length 15 and elapsed 16.2 give 0.
    return std::max(0.0, showing->length - showing->elapsed);
}

void DesktopAdPlugin::ShowBanner(int position) {
    BannerPlace place = BannerPlace::BottomCenter;
    if (position == static_cast<int>(BannerPlace::TopCenter)) place = BannerPlace::TopCenter;
    else if (position != static_cast<int>(BannerPlace::BottomCenter))
        engine::Log::Warning("Desktop ads: banner position " + std::to_string(position) +
                             " is unknown; showing it at the bottom");
    // An empty `banner` equals no place, so the first call gets through. Asking for the same place
    // again sends nothing, and asking for the other one moves the banner without an onBannerClose
    // in between.
    if (banner == place) return;
    banner = place;
    overlay->ShowBanner(place);
    Send("onBannerShow", PlaceName(place));
}

void DesktopAdPlugin::DismissBanner() {
    if (!banner) return;
    // Kept aside because the message still names the place after `banner` is cleared.
    BannerPlace place = *banner;
    banner.reset();
    overlay->HideBanner();
    Send("onBannerClose", PlaceName(place));
}

void DesktopAdPlugin::AnswerInit() {
    Send("onPluginInitSuccess", sdkVersion);
    Send("onStuffTurnChanged", settings.pluginStartOpen);
    Send("onInviteCode", inviteCodes.Get());
}

void DesktopAdPlugin::Tick(double deltaTime) {
    clock += deltaTime;
    // Below zero means no answer is due. Counting from 2, the ticks see 2, 1 and 0 and the third
    // one answers; the decrement then leaves -1, so each init is answered once.
    if (initFramesLeft >= 0 && initFramesLeft-- == 0) AnswerInit();
    if (!showing) return;
    FullScreenAd& ad = *showing;
    // The video holds while the player is asked whether to close it.
    if (ad.confirming) return;
    ad.elapsed += deltaTime;
    // Float frame times add up a hair short of a whole second count.
    const bool over = ad.elapsed >= ad.length - 1e-6;
    overlay->SetRemaining(over ? 0 : ad.length - ad.elapsed, ad.elapsed);
    if (!over || ad.finished) return;
    // Marked before the message, so the reward goes out once although ticks continue until the ad
    // is closed. From here on RequestClose no longer asks.
    ad.finished = true;
    if (ad.kind == AdKind::RewardedVideo) Send("onReward", ad.gameEntry);
    // Has to come last: CloseAd empties `showing`, and `ad` refers to what is inside it.
    if (closesByItself) CloseAd();
}

void DesktopAdPlugin::FlushFiles() { writer->Flush(); }

void DesktopAdPlugin::Record(const char* file, Json record) {
    Json line = Json::object();
    line["time"] = engine::Clock::UnixMilliseconds();
    // The JSON type keeps insertion order, so the time stands first in the line and the record's
    // own fields follow as they were added.
    for (auto& [key, value] : record.items()) line[key] = value;
    writer->Append(file, Dump(line));
}

// A null pointer leaves its field out. `value` and `number` share the key "value"; the callers
// pass at most one of them, and the number would win.
void DesktopAdPlugin::Analytics(const char* method, const std::string& name, const std::string* value,
                                const std::string* data, const int* number) {
    Json record = Json::object();
    record["method"] = method;
    record["name"] = name;
    if (data) {
        // Kept as an object when it is one, so the file reads as plain JSON.
        Json parsed = Json::parse(*data, nullptr, false);
        // Parsing runs with exceptions off, so broken JSON yields a discarded value that is not an
        // object. {"level":3} is stored as an object, while [1,2] or plain words stay the string
        // they came as.
        if (parsed.is_object()) record["data"] = std::move(parsed);
        else record["data"] = *data;
    }
    if (value) record["value"] = *value;
    if (number) record["value"] = *number;
    Record(AnalyticsFile, std::move(record));
}

} // namespace zavrel::plugin
