#pragma once
#include <string>

#include "engine/async/Task.h"
#include "engine/core/Event.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

class LoadingWindow;

// Root component of the first scene: starts every subsystem in a fixed
// order, holds the global switches and the money-changed notification.
class GameManager : public engine::Component {
public:
    using UpdateMoneyDelegate = std::function<void()>;

    GameManager();
    ~GameManager() override;

    void Fields(engine::FieldBinder& b) override;

    // The core's part of the start; the root (game/GameRoot.h) starts the
    // managers of every layer around it.
    void Awake() override;

    void NoticeChangeOpen(bool b);
    void AddMoney(double money);
    void AddDay(int day);
    void AddAdCount(int count);
    void NoticeUpdate();

    // Called on every money change while the connection lives.
    engine::Connection SubscribeUpdateMoney(UpdateMoneyDelegate handler);

    // What one post came to.
    struct PostResult {
        engine::HttpOutcome outcome = engine::HttpOutcome::InProgress;
        long statusCode = 0;
        std::string error;
        // Only a 2xx answer means the service took it.
        bool Succeeded() const { return outcome == engine::HttpOutcome::Success && statusCode / 100 == 2; }
    };

    // Posts JSONData as a form post; the caller starts it on its own component.
    static engine::Task<void> Post(std::string Url, std::string JSONData);
    // The same post and log lines, with the request's own headers, and
    // telling the caller how it went.
    static engine::Task<PostResult> PostRequest(std::string Url, std::string JSONData,
                                                engine::HttpRequestOptions options);

    bool isOpen = false;
    bool skipADs = false;
    bool isShowLog = true;
    // Set when the component is created. Cleared only when that component is
    // destroyed, so nothing reads a freed root after a test world ends.
    static GameManager* Instance;
    // Bound by the root, which knows the window.
    engine::Handle<LoadingWindow> loadingWindow;
    engine::Handle<engine::SceneObject> guideHandRoot;
    engine::Event<bool> isOpenAction;

private:
    // The settings' bounds for every web request.
    void ApplyHttpLimits();

    engine::Event<> UpdateMoneyEvent;
};

// The game's debug log gate: lines are written only while isShowLog is set.
class DebugMrg {
public:
    static void Log(const std::string& msg);
    static void LogError(const std::string& msg);
    // A warning line, not an exception record.
    static void LogException(const std::string& msg);
};
