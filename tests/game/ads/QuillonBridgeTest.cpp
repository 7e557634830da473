/*
 * Exercises the bridge between QuillonSDK and its plug-in in both directions, using a
 * ScriptedPlugin that records calls and sends messages on request. Going out, an SDK operation is
 * read back from the plug-in's record of calls. Coming in, a message waits in a queue until a
 * frame runs, then passes through QuillonCallbackManager to a listener, so tests call Deliver
 * before they look. The receiver's Instance and its ClientData are static, while each test has its
 * own world and plug-in. Init itself makes plug-in calls, which is why tests that count calls
 * clear the record first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AdsTestSupport.h"
#include "engine/bridge/Bridge.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "game/ads/QuillonCallbackManager.h"
#include "game/ads/QuillonSDK.h"
#include "game/core/config/GameSettings.h"

using QuillonNS::QuillonCallbackManager;
using QuillonNS::QuillonSDK;
using testsupport::ScriptedPlugin;

namespace {

// Every listener operation, as "operation:gameEntry".
class RecordingAds : public QuillonNS::QuillonBannerAdListener,
                     public QuillonNS::QuillonInterstitialAdListener,
                     public QuillonNS::QuillonRewardedVideoAdListener {
public:
    void onBannerShow(const std::string& e) override { heard.push_back("onBannerShow:" + e); }
    void onBannerClicked(const std::string& e) override { heard.push_back("onBannerClicked:" + e); }
    void onBannerClose(const std::string& e) override { heard.push_back("onBannerClose:" + e); }
    void onInterstitialAdShow(const std::string& e) override { heard.push_back("onInterstitialAdShow:" + e); }
    void onInterstitialAdClicked(const std::string& e) override { heard.push_back("onInterstitialAdClicked:" + e); }
    void onInterstitialAdClose(const std::string& e) override { heard.push_back("onInterstitialAdClose:" + e); }
    void onRewardedVideoAdPlayStart(const std::string& e) override {
        heard.push_back("onRewardedVideoAdPlayStart:" + e);
    }
    void onRewardedVideoAdClosed(const std::string& e) override { heard.push_back("onRewardedVideoAdClosed:" + e); }
    void onRewardedVideoAdPlayClicked(const std::string& e) override {
        heard.push_back("onRewardedVideoAdPlayClicked:" + e);
    }
    void onReward(const std::string& e) override { heard.push_back("onReward:" + e); }
    // One list for all three kinds of ad, so the order across kinds can be checked as well.
    std::vector<std::string> heard;
};

// Each string is both the message the plug-in sends and the name of the listener operation it must
// reach. Tests send them in this order and one compares the results in it.
const std::vector<std::string> adMessages = {
    "onBannerShow",
    "onBannerClicked",
    "onBannerClose",
    "onInterstitialAdShow",
    "onInterstitialAdClicked",
    "onInterstitialAdClose",
    "onRewardedVideoAdPlayStart",
    "onRewardedVideoAdPlayClicked",
    "onReward",
    "onRewardedVideoAdClosed",
};

// The bridge on its own, over the scriptable plug-in, with no facade.
class QuillonBridgeTest : public ::testing::Test {
protected:
    // Asked for at each use instead of being kept: after an engine is replaced, this call is also
    // what brings up the new receiver.
    QuillonSDK* Sdk() { return QuillonSDK::GetInstance(); }
    // Starts the bridge without result callbacks, then runs a frame so that anything queued by the
    // start is handled before the test begins.
    void InitBridge() {
        Sdk()->Init(nullptr, nullptr);
        ads.Deliver();
    }
    std::vector<ScriptedPlugin::Call> Reports() const { return ads.plugin->CallsOf("reportError"); }
    // Looks only at ordinary log lines; the same text written as an error would not count.
    bool Logged(const std::string& text) const { return ads.world.Logged(text, engine::LogKind::Log); }

    // Boot is not called in these tests, so ads.root stays null and Switches, which writes through
    // it, must not be used here.
    adstest::AdsWorld ads;
};

// Compares without regard to case but does not trim, so "tRuE" is on while " true" with its
// leading space is off. Each message must show up in four places: the listener, ClientData, the
// log and a status event.
TEST_F(QuillonBridgeTest, TheSwitchIsOnExactlyForTrueInAnyCase) {
    InitBridge();
    auto client = std::make_shared<adstest::RecordingClient>();
    Sdk()->SetClientListener(client);
    struct Case {
        std::string args;
        bool value;
    };
    for (const Case& c : std::vector<Case>{{"true", true},
                                           {"TRUE", true},
                                           {"True", true},
                                           {"tRuE", true},
                                           {"1", false},
                                           {"yes", false},
                                           {"", false},
                                           {"false", false},
                                           {" true", false}}) {
        SCOPED_TRACE("args \"" + c.args + "\"");
        // Both records are emptied for each case, so the checks below see just the effects of one
        // message.
        client->heard.clear();
        ads.plugin->ClearCalls();
        ads.plugin->Send("onStuffTurnChanged", c.args);
        ads.Deliver();
        // The last five cases are all off, one after another, and each still expects a
        // "turn:false": the listener is told of each message, not only of a change.
        EXPECT_EQ(client->heard, std::vector<std::string>{c.value ? "turn:true" : "turn:false"});
        EXPECT_EQ(QuillonCallbackManager::ClientData.stuffTurn, c.value);
        // The line carries the argument as it was sent, not the value read from it.
        EXPECT_TRUE(Logged("[QuillonCallbackManager]  onStuffTurnChanged..." + c.args));
        auto status = ads.plugin->CallsOf("logEventStatus");
        // An ASSERT, because the lines below index the first entry.
        ASSERT_EQ(status.size(), 1u);
        EXPECT_EQ(status[0].Arg(0), "PayPal_turn_on");
        EXPECT_EQ(status[0].Arg(1), c.value ? "1" : "0");
    }
}

TEST_F(QuillonBridgeTest, ClientEventsBeforeTheListenerAreReplayedWhenItComes) {
    InitBridge();
    ads.plugin->Send("onInviteCode", "K7Q2MX");
    ads.plugin->Send("onStuffTurnChanged", "True");
    ads.Deliver();
    // With no listener set, the values are stored and these flags mark them as still to be told.
    EXPECT_TRUE(QuillonCallbackManager::ClientData.needCallInviteCode);
    EXPECT_TRUE(QuillonCallbackManager::ClientData.needCallStuffTurn);

    Sdk()->SetClientListener(nullptr); // none: nothing to replay to
    auto first = std::make_shared<adstest::RecordingClient>();
    Sdk()->SetClientListener(first);
    // The replay has an order of its own: the switch comes first although the invite code was sent
    // first.
    EXPECT_EQ(first->heard, (std::vector<std::string>{"turn:true", "invite:K7Q2MX"}));

    // Replaying leaves the flags, so a listener set later hears it again...
    auto second = std::make_shared<adstest::RecordingClient>();
    Sdk()->SetClientListener(second);
    EXPECT_EQ(second->heard, (std::vector<std::string>{"turn:true", "invite:K7Q2MX"}));

    // ...until an event reaches a listener directly.
    ads.plugin->Send("onInviteCode", "P4TT9A");
    ads.Deliver();
    // Only the last entry is new; the two before it came from the replay.
    EXPECT_EQ(second->heard.back(), "invite:P4TT9A");
    // Direct delivery clears the flag of that event alone. The switch has not been sent again, so
    // its flag stays up and the third listener hears "turn:true" and no invite code.
    EXPECT_FALSE(QuillonCallbackManager::ClientData.needCallInviteCode);
    auto third = std::make_shared<adstest::RecordingClient>();
    Sdk()->SetClientListener(third);
    EXPECT_EQ(third->heard, std::vector<std::string>{"turn:true"});
}

TEST_F(QuillonBridgeTest, AdMessagesWithoutAListenerOnlyWriteTheirLine) {
    InitBridge();
    for (const std::string& message : adMessages) ads.plugin->Send(message, "zavrel");
    // Init was given null callbacks, so both results arrive with nobody to tell and must pass
    // without an exception.
    ads.plugin->Send("onPluginInitSuccess", "");
    ads.plugin->Send("onPluginInitFailed", "offline");
    ads.Deliver();
    for (const std::string& message : adMessages)
        EXPECT_TRUE(Logged("[QuillonCallbackManager]  " + message + "...zavrel")) << message;
    EXPECT_TRUE(Logged("[QuillonCallbackManager]  onPluginInitFailed...offline"));
    // A message without a listener still has to find its handler on the receiver; only the step
    // after that has nowhere to go.
    EXPECT_FALSE(ads.world.LoggedAny("was not delivered"));
    for (const auto& m : ads.world.logged) EXPECT_NE(m.kind, engine::LogKind::Exception) << m.text;
}

TEST_F(QuillonBridgeTest, EachAdMessageReachesTheOperationOfItsNameUnchanged) {
    InitBridge();
    // The same object is registered for all three kinds of ad, so a message sent to the wrong
    // operation or delivered twice would show in its one list.
    auto listener = std::make_shared<RecordingAds>();
    Sdk()->SetBannerAdListener(listener);
    Sdk()->SetInterstitialAdListener(listener);
    Sdk()->SetRewardedVideoAdListener(listener);
    std::vector<std::string> expected;
    for (const std::string& message : adMessages) {
        // Spaces, quotes and braces would show any escaping or formatting on the way. For
        // onBannerShow the listener must hear the entry exactly as: onBannerShow "entry" {1}.
        std::string entry = message + " \"entry\" {1}";
        ads.plugin->Send(message, entry);
        expected.push_back(message + ":" + entry);
    }
    // All the messages wait in the queue for this one frame, so the comparison below also checks
    // that they arrive in the order sent.
    ads.Deliver();
    EXPECT_EQ(listener->heard, expected);
}

TEST_F(QuillonBridgeTest, InitCallsThePluginThenReportsTheVersions) {
    std::vector<std::string> results;
    // Called directly instead of through InitBridge, because this test needs the callbacks and the
    // untouched record of calls.
    Sdk()->Init([&](QuillonNS::InitSuccessResult) { results.push_back("success"); },
                [&](QuillonNS::InitFailedResult r) {
                    results.push_back("failed " + std::to_string(r.code) + " " + r.message);
                });
    // Read before any frame has run, so the three calls must be made within Init itself.
    auto calls = ads.plugin->Calls();
    ASSERT_EQ(ads.plugin->Methods(), (std::vector<std::string>{"init", "logEventNormal", "logEventNormal"}));
    EXPECT_EQ(calls[0].Arg(0), "1.0.8");
    EXPECT_EQ(calls[1].Arg(0), "tollmar_lib_ver");
    EXPECT_EQ(calls[1].Arg(1), R"({"name":"cp_orvel_sdk","value":"1.0.8"})");
    // Built from the constant, so a new engine version needs no change here.
    EXPECT_EQ(calls[2].Arg(1), R"({"name":"engine_orvel","value":")" + QuillonSDK::ENGINE_VERSION + R"("})");
    for (const char* line : {"[QuillonAndroid ] _init -1", "[QuillonAndroid ] _init -2", "[QuillonAndroid ] _init -3"})
        EXPECT_TRUE(Logged(line)) << line;

    // The callbacks run when the plug-in answers, not when Init returns.
    ads.plugin->Send("onPluginInitSuccess", "");
    ads.plugin->Send("onPluginInitFailed", "no network");
    ads.Deliver();
    // The plug-in sends only the text "no network"; the code 100 is added on the game's side. A
    // success does not drop the failure callback, as both are heard here.
    EXPECT_EQ(results, (std::vector<std::string>{"success", "failed 100 no network"}));
}

TEST_F(QuillonBridgeTest, EachOperationCallsItsMethodWithItsArguments) {
    InitBridge();
    struct Case {
        std::function<void()> call;
        std::string method;
        std::vector<std::string> args;
    };
    // "zeta" stands before "alpha" so that a map which sorted its keys would fail. The quote and
    // the line break in the value must come out escaped; in the raw string below, \n is a
    // backslash followed by an n.
    const QuillonNS::StringMap data{{"zeta", "1"}, {"alpha", "say \"hi\"\n"}};
    const std::string dataJson = R"({"zeta":"1","alpha":"say \"hi\"\n"})";
    // A few rows show more than a name: bottomCenter travels as 1 and topCenter as 2,
    // ReportError's title is not passed on, an empty map becomes "{}", and the two Has...
    // questions are answered false until a result is set.
    std::vector<Case> cases = {
        {[&] { Sdk()->ShowBannerAd(QuillonNS::BannerADPosition::bottomCenter); }, "showBannerAd", {"1"}},
        {[&] { Sdk()->ShowBannerAd(QuillonNS::BannerADPosition::topCenter); }, "showBannerAd", {"2"}},
        {[&] { Sdk()->DismissBannerAd(); }, "dismissBannerAd", {}},
        {[&] { EXPECT_FALSE(Sdk()->HasInterstitialAd("zavrel")); }, "hasInterstitialAd", {"zavrel"}},
        {[&] { Sdk()->ShowInterstitialAd("zavrel"); }, "showInterstitialAd", {"zavrel"}},
        {[&] { EXPECT_FALSE(Sdk()->HasRewardedVideoAd("zavrel")); }, "hasRewardedVideoAd", {"zavrel"}},
        {[&] { Sdk()->ShowRewardedVideoAd("zavrel"); }, "showRewardedVideoAd", {"zavrel"}},
        {[&] { Sdk()->LogEvent("level_up"); }, "logEvent", {"level_up"}},
        {[&] { Sdk()->LogEventStatus("sound", "off"); }, "logEventStatus", {"sound", "off"}},
        {[&] { Sdk()->LogEventNormal("shop", data); }, "logEventNormal", {"shop", dataJson}},
        {[&] { Sdk()->ReportError("boom", "TITLE"); }, "reportError", {"boom"}},
        {[&] { Sdk()->OnEventK("tap"); }, "onEvent", {"tap"}},
        {[&] { Sdk()->OnEventKV("tap", "tree"); }, "onEvent", {"tap", "tree"}},
        {[&] { Sdk()->OnEventKMap("cash", data); }, "onEventMap", {"cash", dataJson}},
        {[&] { Sdk()->OnEventKMapValue("cash", data, 7); }, "onEventValue", {"cash", dataJson, "7"}},
        {[&] { Sdk()->OnEventKMap("empty", {}); }, "onEventMap", {"empty", "{}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        ads.plugin->ClearCalls();
        c.call();
        auto calls = ads.plugin->Calls();
        // Exactly one call: an operation may not add a report or an event of its own.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, c.method);
        // Arg gives each argument as text, so the number 7 can be compared with "7" in the table.
        std::vector<std::string> args;
        for (std::size_t i = 0; i < calls[0].args.size(); ++i) args.push_back(calls[0].Arg(i));
        EXPECT_EQ(args, c.args);
    }
    // With a result set, the answer must come from the plug-in and not from a fixed false.
    ads.plugin->SetResult("hasRewardedVideoAd", true);
    EXPECT_TRUE(Sdk()->HasRewardedVideoAd("zavrel"));
}

TEST_F(QuillonBridgeTest, AFailingCallReachesTheCallerWithTheHandleReleased) {
    InitBridge();
    // Stays -1 if the hook below never runs, which the check for 1 would then catch.
    int handlesDuringCall = -1;
    // The count has to be taken while the call is running, since the handle is released by the
    // time the caller sees the failure.
    ads.plugin->OnCall([&](const ScriptedPlugin::Call& c) {
        if (c.method == "showRewardedVideoAd") handlesDuringCall = engine::ClassHandle::OpenCount();
    });
    ads.plugin->FailOn("showRewardedVideoAd", "java.lang.IllegalStateException: not ready");
    try {
        Sdk()->ShowRewardedVideoAd("zavrel");
        // Reached only if the call returned normally, so a swallowed failure cannot pass the test.
        ADD_FAILURE() << "the failure was swallowed";
    } catch (const engine::BridgeError& e) {
        EXPECT_EQ(e.GetKind(), engine::BridgeError::Kind::PluginFailed);
        EXPECT_NE(std::string(e.what()).find("not ready"), std::string::npos);
    }
    EXPECT_EQ(handlesDuringCall, 1);
    EXPECT_EQ(engine::ClassHandle::OpenCount(), 0);

    // With the class gone, the next call fails while looking it up, before any method runs. That
    // gives a different kind of error, and again no handle may stay open.
    engine::Bridge::Unregister(GameSettings::Current().pluginClassName);
    try {
        Sdk()->DismissBannerAd();
        ADD_FAILURE() << "a missing class went unnoticed";
    } catch (const engine::BridgeError& e) {
        EXPECT_EQ(e.GetKind(), engine::BridgeError::Kind::ClassNotFound);
    }
    EXPECT_EQ(engine::ClassHandle::OpenCount(), 0);
}

TEST_F(QuillonBridgeTest, ErrorAndExceptionLinesAreReportedWithTheirStack) {
    InitBridge();
    // Drops the calls made by Init. Of the five lines written below, the information and the
    // warning must not be reported, which leaves three.
    ads.plugin->ClearCalls();
    engine::Log::Info("fine");
    engine::Log::Warning("careful");
    engine::Log::Error("disk full");
    engine::Log::Exception(std::string_view("bad state"));
    // An exception object is reported with its type before the message, a plain text without one,
    // as the last two starts below show.
    engine::Log::Exception(std::runtime_error("thrown"));
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 3u);
    const char* starts[] = {"ERROR: disk full\n", "EXCEPTION: bad state\n", "EXCEPTION: std::runtime_error: thrown\n"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string msg = reports[i].Arg(0);
        // rfind with position 0 can match only at the very beginning, so this is a starts-with
        // test.
        EXPECT_EQ(msg.rfind(starts[i], 0), 0u) << msg;
        EXPECT_TRUE(msg.ends_with("|->EndReportError")) << msg;
        // Strictly longer than the start and the end mark together, so at least one character of
        // stack must lie between them.
        EXPECT_GT(msg.size(), std::string(starts[i]).size() + std::string("|->EndReportError").size())
            << "the stack is in between";
        EXPECT_EQ(reports[i].args.size(), 1u);
    }
}

TEST_F(QuillonBridgeTest, AFailingReportNeitherRecursesNorStopsTheWriter) {
    InitBridge();
    ads.plugin->FailOn("reportError", "remote end closed");
    // A plug-in that logs an error while reporting one must not loop either.
    ads.plugin->OnCall([](const ScriptedPlugin::Call& c) {
        // This runs inside the report of another error. If it were reported too, each report would
        // cause the next without end.
        if (c.method == "reportError") engine::Log::Error("plug-in trouble while reporting");
    });
    engine::Log::Error("first");
    // The one report both logs an error and fails, yet it leads to no second call, and control
    // comes back here from Log::Error.
    EXPECT_EQ(Reports().size(), 1u);
    engine::Log::Error("second");
    // Whatever holds back nested reports must be lifted again even when the report failed;
    // otherwise this count would stay at 1.
    EXPECT_EQ(Reports().size(), 2u) << "the next line is reported again";
}

TEST_F(QuillonBridgeTest, TheReceiverSurvivesSceneChangesAndANewEngineGetsItsOwn) {
    InitBridge();
    engine::SceneObject* object = ads.world.engine->GetScene().Find("QuillonCallbackManager");
    ASSERT_NE(object, nullptr);
    // The object found by name must carry the very component that Instance points to, not a second
    // one.
    EXPECT_EQ(object->GetComponent<QuillonCallbackManager>(), QuillonCallbackManager::Instance);
    ads.world.engine->GetScene().UnloadScene();
    ads.Deliver();
    Sdk()->SetClientListener(nullptr); // so the code waits to be replayed
    ads.plugin->Send("onInviteCode", "SURVIVE");
    ads.Deliver();
    // The message still arrives after the scene was unloaded, so the receiver's object must
    // outlive it.
    EXPECT_EQ(QuillonCallbackManager::ClientData.inviteCode, "SURVIVE");
    EXPECT_TRUE(QuillonCallbackManager::ClientData.needCallInviteCode);

    // The next run: the old receiver went with its engine.
    auto options = ads.world.engine->Options();
    // The options were copied above because the new engine is built from them after this one is
    // destroyed.
    ads.world.engine.reset();
    // The receiver clears the static pointer when it goes, so nothing can reach it through
    // Instance between two engines.
    EXPECT_EQ(QuillonCallbackManager::Instance, nullptr);
    ads.world.engine = std::make_unique<engine::Engine>(options);
    auto plugin = ScriptedPlugin::Install();
    // Called for its effect: it puts a receiver into the new engine's scene.
    QuillonSDK::GetInstance();
    ASSERT_NE(QuillonCallbackManager::Instance, nullptr);
    EXPECT_EQ(ads.world.engine->GetScene().Find("QuillonCallbackManager")->GetComponent<QuillonCallbackManager>(),
              QuillonCallbackManager::Instance);
    auto client = std::make_shared<adstest::RecordingClient>();
    QuillonSDK::GetInstance()->SetClientListener(client);
    // "SURVIVE" was still waiting when the old engine went, and ClientData is static, so it must
    // have been reset for this list to be empty.
    EXPECT_TRUE(client->heard.empty()) << "nothing of the previous run is replayed";
    // Sent through the plug-in installed for the new engine, not through ads.plugin, which belongs
    // to the previous run.
    plugin->Send("onInviteCode", "FRESH");
    ads.world.Frames(1);
    EXPECT_EQ(client->heard, std::vector<std::string>{"invite:FRESH"});
}

TEST_F(QuillonBridgeTest, ASecondReceiverLeavesAndNeverDoublesAReport) {
    InitBridge();
    auto client = std::make_shared<adstest::RecordingClient>();
    Sdk()->SetClientListener(client);
    engine::Scene& scene = ads.world.engine->GetScene();
    // A stray copy, as if placed in the first scene by hand.
    auto* stray = scene.CreateObject("QuillonCallbackManager")->AddComponent<QuillonCallbackManager>();
    // The first receiver keeps its place; one created later does not take over Instance.
    EXPECT_NE(stray, QuillonCallbackManager::Instance);
    ads.plugin->ClearCalls();
    engine::Log::Error("while both exist");
    // Checked before any frame has run, while the stray may still be there: only one of the two
    // may report the error.
    EXPECT_EQ(Reports().size(), 1u);

    ads.plugin->Send("onInviteCode", "ONCE");
    ads.Deliver();
    // The second frame gives a late duplicate the chance to show, and the stray the time to be
    // removed.
    ads.Deliver();
    EXPECT_EQ(client->heard, std::vector<std::string>{"invite:ONCE"});
    std::vector<engine::SceneObject*> receivers;
    // Counts top-level objects by name, since Find gives back a single object and could not show
    // that a second one remains.
    for (auto* top : scene.RootObjects())
        if (top->Name() == "QuillonCallbackManager") receivers.push_back(top);
    ASSERT_EQ(receivers.size(), 1u) << "the stray's empty object is gone too";
    EXPECT_EQ(receivers[0]->GetComponent<QuillonCallbackManager>(), QuillonCallbackManager::Instance);
}

} // namespace
