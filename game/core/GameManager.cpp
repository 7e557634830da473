/*
 * Holds the game-wide switches, turns progress changes into a save and a notification, and sends
 * form posts for other code. Awake publishes the instance, applies the configured web limits and
 * arranges the saves at quit. Each Add method changes the player record first and then goes
 * through NoticeUpdate, which saves it and tells the subscribers. The posts are static and need a
 * running engine but no manager, although their log lines appear only while a manager exists with
 * its log switch on.
 */
#include "game/core/GameManager.h"

#include "engine/assets/FieldBinder.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "game/core/PlayerMananger.h"
#include "game/core/SettingsManager.h"
#include "game/core/config/GameSettings.h"

GameManager* GameManager::Instance = nullptr;

// The settings give the starting values; binding through Fields comes later and can replace them.
GameManager::GameManager() {
    const GameSettings& settings = GameSettings::Current();
    isOpen = settings.isOpen;
    skipADs = settings.skipADs;
    isShowLog = settings.isShowLog;
}

GameManager::~GameManager() {
    // A newer manager may have taken the slot in its Awake; destroying the older one must not
    // clear it.
    if (Instance == this) Instance = nullptr;
}

void GameManager::Fields(engine::FieldBinder& b) {
    b("isOpen", isOpen);
    b("skipADs", skipADs);
    b("isShowLog", isShowLog);
    b("guideHandRoot", guideHandRoot);
}

void GameManager::Awake() {
    Instance = this;
    GetScene()->DontDestroyOnLoad(GetGameObject());
    ApplyHttpLimits();
    // However the run ends, the progress and the choices are on disk.
    if (engine::Engine* engine = engine::Engine::Current()) {
        Listen(engine->applicationQuit, [] {
            try {
                // A std::exception from this save is caught here so that the settings below are
                // still saved.
                PlayerMananger::Instance().Save();
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("GameManager: the record was not saved at the end: ") + e.what());
            }
            SettingsManager::Instance().Save();
        });
    }
}

void GameManager::ApplyHttpLimits() {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return;
    const GameSettings& settings = GameSettings::Current();
    // Starts from the client's present limits, so a setting of 0 or less leaves that bound as it
    // was.
    engine::HttpLimits limits = engine->Http().Limits();
    // Nonsense values keep the built-in bounds rather than removing them.
    if (settings.httpConnectTimeoutSeconds > 0) limits.connectTimeoutSeconds = settings.httpConnectTimeoutSeconds;
    if (settings.httpTimeoutSeconds > 0) limits.totalTimeoutSeconds = settings.httpTimeoutSeconds;
    if (settings.httpMaxResponseBytes > 0)
        limits.maxResponseBytes = static_cast<std::size_t>(settings.httpMaxResponseBytes);
    engine->Http().SetLimits(limits);
}

void GameManager::NoticeChangeOpen(bool b) {
    // Set before the event, so a handler that reads isOpen sees the new value.
    isOpen = b;
    if (!isOpenAction.Empty()) isOpenAction.Invoke(b);
}

void GameManager::AddMoney(double money) {
    PlayerMananger::Instance().AddMoney(money);
    NoticeUpdate();
}

void GameManager::AddDay(int day) {
    PlayerMananger::Instance().AddDay(day);
    NoticeUpdate();
}

void GameManager::AddAdCount(int count) {
    PlayerMananger::Instance().AddAdCount(count);
    NoticeUpdate();
}

// Runs for days and ad counts as well as money, so subscribers can be called with the balance
// unchanged. Saving comes first, so an exception from Save means no handler is called.
void GameManager::NoticeUpdate() {
    PlayerMananger::Instance().Save();
    if (!UpdateMoneyEvent.Empty()) UpdateMoneyEvent.Invoke();
}

engine::Connection GameManager::SubscribeUpdateMoney(UpdateMoneyDelegate handler) {
    return UpdateMoneyEvent.Connect(std::move(handler));
}

engine::Task<void> GameManager::Post(std::string Url, std::string JSONData) {
    // Named: GCC 12 copies an aggregate temporary written inside a co_await
    // into the coroutine bit for bit, and its strings then free memory they
    // do not own.
    engine::HttpRequestOptions options;
    // The result is dropped: a caller that must know whether the post succeeded has to await
    // PostRequest instead.
    co_await PostRequest(std::move(Url), std::move(JSONData), std::move(options));
}

engine::Task<GameManager::PostResult> GameManager::PostRequest(std::string Url, std::string JSONData,
                                                               engine::HttpRequestOptions options) {
    PostResult result;
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        // Reported as a cancelled request, with no log line.
        result.outcome = engine::HttpOutcome::Cancelled;
        result.error = "no engine is running";
        co_return result;
    }
    engine::HttpRequestHandle request = engine->Http().PostForm(Url, JSONData, options);
    DebugMrg::Log("Send JSONData: " + JSONData);
    co_await request;
    result.outcome = request->Outcome();
    result.statusCode = request->StatusCode();
    result.error = request->Error();
    // An answer outside 2xx that the client let through (a redirect not
    // followed) is no success either.
    if (result.outcome == engine::HttpOutcome::Success && !result.Succeeded())
        result.error = "HTTP/1.1 " + std::to_string(result.statusCode);
    // A 302 that arrives as Success gives 302 / 100 == 3, so it is logged as an error with the
    // text set just above.
    if (result.Succeeded()) DebugMrg::Log("Post成功");
    else if (result.outcome != engine::HttpOutcome::Cancelled) DebugMrg::LogError("Request Error: " + result.error);
    co_return result;
}

namespace {
// Without a manager every debug line is dropped, whatever the settings say.
bool ShowLog() { return GameManager::Instance && GameManager::Instance->isShowLog; }
} // namespace

void DebugMrg::Log(const std::string& msg) {
    if (ShowLog()) engine::Log::Info(msg);
}

void DebugMrg::LogError(const std::string& msg) {
    if (ShowLog()) engine::Log::Error(msg);
}

void DebugMrg::LogException(const std::string& msg) {
    if (ShowLog()) engine::Log::Warning(msg);
}
