/*
 * Receives the plug-in's messages by name, logs them and passes them to the listener or delegate
 * the game has set; error and exception log lines travel the other way, to the plug-in. One
 * component is the live receiver, held in the static Instance: Awake claims it, StopReceiving
 * gives it up, and ResetRun clears it so that the next receiver's Awake can claim it. Client
 * events are cached, and one that found no listener is replayed on registration, while ad events
 * without a listener are only logged.
 */
#include "game/ads/QuillonCallbackManager.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/ads/QuillonSDK.h"

namespace QuillonNS {
namespace {

void Line(const std::string& text) { engine::Log::Info(text); }

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// Stores the listener first, then replays from the cache on the caller's stack, so the listener
// must be ready for calls before it is registered. Passing null just removes the current one.
void QuillonCallbackManager::SetQuillonClientListener(std::shared_ptr<QuillonNS::QuillonClientListener> listener) {
    QuillonClientListener = std::move(listener);
    if (!QuillonClientListener) return;
    // The flags stay as they are; a later listener hears the same again.
    auto keep = QuillonClientListener;
    // Calls go through the local copy, so a listener that replaces itself during the first call
    // stays alive and still gets the second.
    if (ClientData.needCallStuffTurn) keep->onStuffTurnChanged(ClientData.stuffTurn);
    if (ClientData.needCallInviteCode) keep->onInviteCode(ClientData.inviteCode);
}

void QuillonCallbackManager::SetQuillonBannerAdListener(std::shared_ptr<QuillonNS::QuillonBannerAdListener> listener) {
    QuillonBannerAdListener = std::move(listener);
}

void QuillonCallbackManager::SetQuillonInterstitialAdListener(
    std::shared_ptr<QuillonNS::QuillonInterstitialAdListener> listener) {
    QuillonInterstitialAdListener = std::move(listener);
}

void QuillonCallbackManager::SetQuillonRewardedVideoAdListener(
    std::shared_ptr<QuillonNS::QuillonRewardedVideoAdListener> listener) {
    QuillonRewardedVideoAdListener = std::move(listener);
}

void QuillonCallbackManager::ResetRun() {
    // A receiver of an engine that still runs (engines nested in a test)
    // stops forwarding; the new run's receiver takes over.
    if (Instance) Instance->forwarding->store(false);
    // With Instance empty, the next Awake claims the role. The old receiver's later StopReceiving
    // sees that Instance is not itself and leaves the new one in place.
    Instance = nullptr;
    ClientData = QuillonNS::ClientData();
    InitSuccessResultDelegate = nullptr;
    InitFailedResultDelegate = nullptr;
    QuillonClientListener = nullptr;
    QuillonBannerAdListener = nullptr;
    QuillonInterstitialAdListener = nullptr;
    QuillonRewardedVideoAdListener = nullptr;
}

// The first receiver to awake becomes the live one and survives scene loads; a later one is marked
// for removal. Both add a log listener, but the later one's flag stays false, so it forwards
// nothing.
void QuillonCallbackManager::Awake() {
    if (!Instance) {
        Instance = this;
        forwarding->store(true);
        GetScene()->DontDestroyOnLoad(GetGameObject());
    } else {
        // A count of one means this component is all the object carries; with other components or
        // children present, only this component is removed.
        engine::SceneObject* object = GetGameObject();
        // An object left with nothing on it would still catch the messages
        // sent by name, so it goes too.
        if (object->Components().size() == 1 && object->ChildCount() == 0) GetScene()->Destroy(object);
        else GetScene()->Destroy(this);
    }
    // Captures no receiver: a writer thread may still be inside it after
    // this component is gone.
    std::shared_ptr<std::atomic<bool>> live = forwarding;
    // The id is kept so StopReceiving can take the listener out again.
    logListener = engine::Log::AddListener([live](const engine::LogMessage& message) {
        if (live->load(std::memory_order_acquire)) ForwardLog(message);
    });

    using Handler = void (QuillonCallbackManager::*)(const std::string&);
    // One table serves both registrations below, so the live receiver and a copy answer to the
    // same names; a new message needs a row here to be reachable by name.
    static const std::pair<const char*, Handler> handlers[] = {
        {"onPluginInitSuccess", &QuillonCallbackManager::onPluginInitSuccess},
        {"onPluginInitFailed", &QuillonCallbackManager::onPluginInitFailed},
        {"onStuffTurnChanged", &QuillonCallbackManager::onStuffTurnChanged},
        {"onInviteCode", &QuillonCallbackManager::onInviteCode},
        {"onBannerShow", &QuillonCallbackManager::onBannerShow},
        {"onBannerClicked", &QuillonCallbackManager::onBannerClicked},
        {"onBannerClose", &QuillonCallbackManager::onBannerClose},
        {"onInterstitialAdShow", &QuillonCallbackManager::onInterstitialAdShow},
        {"onInterstitialAdClicked", &QuillonCallbackManager::onInterstitialAdClicked},
        {"onInterstitialAdClose", &QuillonCallbackManager::onInterstitialAdClose},
        {"onRewardedVideoAdPlayStart", &QuillonCallbackManager::onRewardedVideoAdPlayStart},
        {"onRewardedVideoAdPlayClicked", &QuillonCallbackManager::onRewardedVideoAdPlayClicked},
        {"onReward", &QuillonCallbackManager::onReward},
        {"onRewardedVideoAdClosed", &QuillonCallbackManager::onRewardedVideoAdClosed},
    };
    // A copy on the live receiver's own object registers nothing, since the live handlers already
    // sit on that object.
    if (Instance == this) {
        for (const auto& entry : handlers) {
            auto handler = entry.second;
            RegisterMessage(entry.first, [this, handler](const std::string& args) { (this->*handler)(args); });
        }
    } else if (Instance->GetGameObject() != GetGameObject()) {
        // Until it is removed at the end of the frame, a copy on another
        // object is what a message by name finds first: it hands them on.
        for (const auto& entry : handlers) {
            // Instance is read when the message arrives, not captured here, so the message reaches
            // whichever receiver is live then, or is dropped if there is none.
            auto handler = entry.second;
            RegisterMessage(entry.first, [handler](const std::string& args) {
                if (Instance) (Instance->*handler)(args);
            });
        }
    }
}

// Also on destruction, so neither the pointer nor the log listener outlives
// the receiver however it goes; a second call does nothing.
QuillonCallbackManager::~QuillonCallbackManager() { StopReceiving(); }

void QuillonCallbackManager::OnDestroy() { StopReceiving(); }

// The flag goes down before the listener is removed, so a thread that reaches the listener in
// between forwards nothing. A copy going away must not clear an Instance that points to another
// receiver, and an id of 0 means there is no listener left to remove.
void QuillonCallbackManager::StopReceiving() {
    forwarding->store(false, std::memory_order_release);
    if (Instance == this) Instance = nullptr;
    if (logListener) engine::Log::RemoveListener(logListener);
    logListener = 0;
}

// Runs on the thread that wrote the line, so it stays away from the listeners and cached events.
// Dropping other kinds also ends recursion: the warnings written below come back here and stop at
// this check.
void QuillonCallbackManager::ForwardLog(const engine::LogMessage& message) {
    if (message.kind != engine::LogKind::Error && message.kind != engine::LogKind::Exception) return;
    // A log line must not be what creates the SDK object, so errors written before it exists are
    // not forwarded.
    if (!QuillonSDK::IsCreated()) return;
    const bool error = message.kind == engine::LogKind::Error;
    // For example, an error "x" with the trace "t" is sent as "ERROR: x", a line break, then
    // "t|->EndReportError".
    const std::string msg =
        (error ? "ERROR: " : "EXCEPTION: ") + message.text + "\n" + message.stackTrace + "|->EndReportError";
    try {
        QuillonSDK::Existing()->ReportError(msg, error ? "ERROR" : "EXCEPTION");
    } catch (const std::exception& e) {
        // Written from inside a log listener, so it is not reported again.
        engine::Log::Warning(TAG + "ReportError failed: " + e.what());
    } catch (...) {
        engine::Log::Warning(TAG + "ReportError failed");
    }
}

void QuillonCallbackManager::onPluginInitSuccess(const std::string& args) {
    Line(TAG + " onPluginInitSuccess..." + args);
    if (InitSuccessResultDelegate) InitSuccessResultDelegate(InitSuccessResult());
}

void QuillonCallbackManager::onPluginInitFailed(const std::string& args) {
    Line(TAG + " onPluginInitFailed..." + args);
    // The code is fixed at 100; the plug-in's own text is passed on as the second argument.
    if (InitFailedResultDelegate) InitFailedResultDelegate(InitFailedResult(100, args));
}

// Caches the value before delivering it. Without a listener the flag is raised, so
// SetQuillonClientListener replays the value later; a direct delivery lowers it again.
void QuillonCallbackManager::onStuffTurnChanged(const std::string& args) {
    Line(TAG + " onStuffTurnChanged..." + args);
    // Case is ignored but nothing else is: "True" gives true, while "1" or " true" gives false.
    const bool value = Lower(args) == "true";
    ClientData.stuffTurn = value;
    if (auto listener = QuillonClientListener) {
        listener->onStuffTurnChanged(value);
        ClientData.needCallStuffTurn = false;
    } else {
        ClientData.needCallStuffTurn = true;
    }
    // Sent for each message, whether or not a listener heard it.
    QuillonSDK::GetInstance()->LogEventStatus("PayPal_turn_on", value ? "1" : "0");
}

// Works like onStuffTurnChanged, with the text kept unchanged; if several codes arrive before a
// listener does, only the last is replayed.
void QuillonCallbackManager::onInviteCode(const std::string& args) {
    Line(TAG + " onInviteCode..." + args);
    ClientData.inviteCode = args;
    if (auto listener = QuillonClientListener) {
        listener->onInviteCode(args);
        ClientData.needCallInviteCode = false;
    } else {
        ClientData.needCallInviteCode = true;
    }
}

// Each handler holds its listener for the call, so a listener replaced from
// inside its own call is not freed under it.

void QuillonCallbackManager::onBannerShow(const std::string& args) {
    Line(TAG + " onBannerShow..." + args);
    if (auto listener = QuillonBannerAdListener) listener->onBannerShow(args);
}

void QuillonCallbackManager::onBannerClicked(const std::string& args) {
    Line(TAG + " onBannerClicked..." + args);
    if (auto listener = QuillonBannerAdListener) listener->onBannerClicked(args);
}

// Unlike the client events, a banner event is not cached, so a listener set later never hears of
// it.
void QuillonCallbackManager::onBannerClose(const std::string& args) {
    Line(TAG + " onBannerClose..." + args);
    if (auto listener = QuillonBannerAdListener) listener->onBannerClose(args);
}

void QuillonCallbackManager::onInterstitialAdShow(const std::string& args) {
    Line(TAG + " onInterstitialAdShow..." + args);
    if (auto listener = QuillonInterstitialAdListener) listener->onInterstitialAdShow(args);
}

void QuillonCallbackManager::onInterstitialAdClicked(const std::string& args) {
    Line(TAG + " onInterstitialAdClicked..." + args);
    if (auto listener = QuillonInterstitialAdListener) listener->onInterstitialAdClicked(args);
}

void QuillonCallbackManager::onInterstitialAdClose(const std::string& args) {
    Line(TAG + " onInterstitialAdClose..." + args);
    if (auto listener = QuillonInterstitialAdListener) listener->onInterstitialAdClose(args);
}

void QuillonCallbackManager::onRewardedVideoAdPlayStart(const std::string& args) {
    Line(TAG + " onRewardedVideoAdPlayStart..." + args);
    if (auto listener = QuillonRewardedVideoAdListener) listener->onRewardedVideoAdPlayStart(args);
}

void QuillonCallbackManager::onRewardedVideoAdPlayClicked(const std::string& args) {
    Line(TAG + " onRewardedVideoAdPlayClicked..." + args);
    if (auto listener = QuillonRewardedVideoAdListener) listener->onRewardedVideoAdPlayClicked(args);
}

// The reward is a message separate from onRewardedVideoAdClosed, and nothing here links the two or
// enforces their order; a listener that needs both has to keep track itself.
void QuillonCallbackManager::onReward(const std::string& args) {
    Line(TAG + " onReward..." + args);
    if (auto listener = QuillonRewardedVideoAdListener) listener->onReward(args);
}

void QuillonCallbackManager::onRewardedVideoAdClosed(const std::string& args) {
    Line(TAG + " onRewardedVideoAdClosed..." + args);
    if (auto listener = QuillonRewardedVideoAdListener) listener->onRewardedVideoAdClosed(args);
}

} // namespace QuillonNS
