/*
 * Exercises the bridge through which game code calls plug-in classes by name and plug-ins send
 * messages back to scene objects. CallStatic derives a signature from the argument and result
 * types and looks it up among the methods that EchoPlugin defined. In the other direction the
 * plug-in uses the sender it got when registered, and the message reaches a Receiver during the
 * next Engine::Step. Registrations last only as long as the engine, so the fixture creates the
 * engine first and then registers the plug-in.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/bridge/Bridge.h"
#include "engine/bridge/PluginClass.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"

namespace {

// A small class with overloads, a failing method and a way to send back.
class EchoPlugin : public engine::PluginClass {
public:
    EchoPlugin() {
        // Two overloads share this name and differ only in their parameters. The prefix written to
        // seen shows which one ran.
        Define<void(std::string)>("onEvent", [this](const std::string& name) { seen.push_back("1:" + name); });
        Define<void(std::string, std::string)>(
            "onEvent", [this](const std::string& n, const std::string& v) { seen.push_back("2:" + n + "=" + v); });
        Define<bool(std::string)>("isReady", [](const std::string& entry) { return entry == "zavrel"; });
        Define<int(int, int)>("add", [](int a, int b) { return a + b; });
        Define<std::string(bool)>("name", [](bool upper) { return std::string(upper ? "ECHO" : "echo"); });
        Define<void()>("explode", [this] {
            // Counted from inside the call, because by the time the caller sees the error the
            // handle has been released.
            handlesDuringFailure = engine::ClassHandle::OpenCount();
            // The bridge catches this and throws a BridgeError of kind PluginFailed that carries
            // the text.
            throw std::runtime_error("disk full");
        });
    }
    void OnRegistered(engine::MessageSender sender) override { send = std::move(sender); }
    void OnUnregistered() override { ++unregistered; }

    std::vector<std::string> seen;
    engine::MessageSender send;
    // Stays -1 until explode has run.
    int handlesDuringFailure = -1;
    std::atomic<int> unregistered{0};
};

class Receiver : public engine::Component {
public:
    Receiver() {
        // Notes the thread with each message, so a test can prove where the handler ran.
        RegisterMessage("onPing", [this](const std::string& arg) {
            got.push_back(arg);
            threads.push_back(std::this_thread::get_id());
        });
    }
    std::vector<std::string> got;
    std::vector<std::thread::id> threads;
};

class BridgeTest : public ::testing::Test {
protected:
    BridgeTest() {
        engine::Log::SetEchoToStderr(false);
        world = std::make_unique<engine::Engine>();
        plugin = std::make_shared<EchoPlugin>();
        engine::Bridge::Register("org.zavrel.Echo", plugin);
    }
    ~BridgeTest() override {
        // The engine goes while the echo is still off, which keeps anything it logs on the way out
        // of the test output.
        world.reset();
        engine::Log::SetEchoToStderr(true);
    }

    std::unique_ptr<engine::Engine> world;
    std::shared_ptr<EchoPlugin> plugin;
};

using engine::Bridge;
using engine::BridgeError;

TEST_F(BridgeTest, CallsFindTheMethodByNameAndDerivedSignature) {
    // A literal and a std::string both count as a String argument, and with no template argument
    // the result is void.
    Bridge::CallStatic("org.zavrel.Echo", "onEvent", "open");
    std::string name = "level", value = "3";
    Bridge::CallStatic("org.zavrel.Echo", "onEvent", name, value);
    EXPECT_EQ(plugin->seen, (std::vector<std::string>{"1:open", "2:level=3"}));
    EXPECT_TRUE(Bridge::CallStatic<bool>("org.zavrel.Echo", "isReady", "zavrel"));
    EXPECT_FALSE(Bridge::CallStatic<bool>("org.zavrel.Echo", "isReady", ""));
    EXPECT_EQ(Bridge::CallStatic<int>("org.zavrel.Echo", "add", 2, 40), 42);
    EXPECT_EQ(Bridge::CallStatic<std::string>("org.zavrel.Echo", "name", true), "ECHO");
}

TEST_F(BridgeTest, MismatchedCallsFailWithTheMissingSignature) {
    struct Case {
        const char* label;
        std::function<void()> call;
        BridgeError::Kind kind;
        std::string text;
    };
    std::vector<Case> cases = {
        {"unknown class", [] { Bridge::CallStatic("org.zavrel.Nope", "onEvent", "x"); },
         BridgeError::Kind::ClassNotFound, "no plug-in class org.zavrel.Nope"},
        {"unknown method", [] { Bridge::CallStatic("org.zavrel.Echo", "onEvnt", "x"); },
         BridgeError::Kind::NoSuchMethod, "org.zavrel.Echo.onEvnt(Ljava/lang/String;)V"},
        {"int for a String", [] { Bridge::CallStatic("org.zavrel.Echo", "onEvent", 1); },
         BridgeError::Kind::NoSuchMethod, "onEvent(I)V"},
        {"three arguments", [] { Bridge::CallStatic("org.zavrel.Echo", "onEvent", "a", "b", "c"); },
         BridgeError::Kind::NoSuchMethod, "onEvent(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"},
        {"wrong result", [] { (void)Bridge::CallStatic<int>("org.zavrel.Echo", "isReady", "zavrel"); },
         BridgeError::Kind::NoSuchMethod, "isReady(Ljava/lang/String;)I"},
        {"plug-in throws", [] { Bridge::CallStatic("org.zavrel.Echo", "explode"); }, BridgeError::Kind::PluginFailed,
         "explode()V failed: disk full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.call();
            // A call that returns normally would otherwise let the case pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const BridgeError& e) {
            EXPECT_EQ(e.GetKind(), c.kind);
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
        EXPECT_EQ(engine::ClassHandle::OpenCount(), 0) << "the handle is released before the error reaches the caller";
    }
    EXPECT_EQ(plugin->handlesDuringFailure, 1) << "the handle was held while the failing call ran";
}

TEST_F(BridgeTest, PlayerActivityIsAlwaysThere) {
    engine::ClassHandle player(Bridge::PlayerActivityClass);
    EXPECT_FALSE(player.GetStatic<std::string>(Bridge::CurrentActivityField).empty());
    // Asking for a field as the wrong type fails in the same way as asking for a field that does
    // not exist.
    EXPECT_THROW(player.GetStatic<int>(Bridge::CurrentActivityField), BridgeError);
    EXPECT_THROW(player.GetStatic<std::string>("mainLooper"), BridgeError);
}

TEST_F(BridgeTest, MessagesFromAnyThreadArriveOnTheMainThreadBetweenFrames) {
    auto* receiver = world->GetScene().CreateObject("Receiver")->AddComponent<Receiver>();
    std::thread worker([&] {
        // True means only that the message was accepted; the handler has not run yet.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(plugin->send("Receiver", "onPing", std::to_string(i)));
    });
    // After the join all three messages have been sent, so an empty list below shows that delivery
    // waits for a step and not that the worker was slow.
    worker.join();
    EXPECT_TRUE(receiver->got.empty()) << "nothing runs on the plug-in's thread";
    world->Step(1.0 / 60);
    // One step delivers everything that is waiting, in the order it was sent.
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"0", "1", "2"}));
    for (auto id : receiver->threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(BridgeTest, RegistrationsEndWithTheirEngine) {
    auto replaced = std::make_shared<EchoPlugin>();
    Bridge::Register("org.zavrel.Other", replaced);
    // Registering under a name already in use ends the earlier plug-in: it is told once, and its
    // sender stops accepting messages.
    Bridge::Register("org.zavrel.Other", std::make_shared<EchoPlugin>());
    EXPECT_EQ(replaced->unregistered, 1);
    EXPECT_FALSE(replaced->send("Receiver", "onPing", "late")) << "a replaced plug-in's messages go nowhere";

    world->GetScene().UnloadScene();
    world->Step(1.0 / 60);
    EXPECT_EQ(Bridge::Find("org.zavrel.Echo"), plugin) << "scene changes keep registrations";

    // Ends the registrations. The fixture's own shared pointer keeps the plug-in alive, so its
    // counter and sender can still be used below.
    world.reset();
    EXPECT_EQ(plugin->unregistered, 1);
    EXPECT_EQ(Bridge::Find("org.zavrel.Echo"), nullptr);
    EXPECT_EQ(Bridge::Find("org.zavrel.Other"), nullptr);
    // A plug-in's thread may outlast the engine, so a late send has to return false rather than
    // touch what is gone.
    std::thread late([&] { EXPECT_FALSE(plugin->send("Receiver", "onPing", "after the end")); });
    late.join();

    world = std::make_unique<engine::Engine>();
    EXPECT_THROW(Bridge::CallStatic("org.zavrel.Echo", "onEvent", "x"), BridgeError)
        << "a new engine starts with no plug-ins";
}

TEST_F(BridgeTest, CallsFromManyThreadsWhileTheMainThreadReRegisters) {
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!stop) {
                // An exception that leaves a thread's function ends the whole process, so the
                // expected error is caught inside the loop.
                try {
                    if (Bridge::CallStatic<int>("org.zavrel.Busy", "add", 1, 1) == 2) ++answered;
                } catch (const BridgeError&) {
                    // between an unregister and the next register
                }
            }
        });
    }
    // Every third round leaves the name unregistered until the next Register. The last such round
    // is 198, and round 199 registers again, so the class is there after the loop and the wait for
    // a first answer can end.
    for (int i = 0; i < 200; ++i) {
        Bridge::Register("org.zavrel.Busy", std::make_shared<EchoPlugin>());
        if (i % 3 == 0) Bridge::Unregister("org.zavrel.Busy");
        world->Step(1.0 / 60);
    }
    while (answered == 0) std::this_thread::yield();
    // The workers leave their loop only on this flag, so it must be set before the joins.
    stop = true;
    for (auto& t : threads) t.join();
    // Calls that failed halfway must have released their handles just like those that succeeded.
    EXPECT_EQ(engine::ClassHandle::OpenCount(), 0);
}

} // namespace
