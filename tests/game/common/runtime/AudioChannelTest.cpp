/*
 * Drives an AudioChannel through a scripted loader and simulated frames. A play asks the loader
 * for its clip inside the call, and the channel picks or makes a source once that load ends, so
 * the tests hold or fail loads to steer which play gets which source. Awaited wraps a play in a
 * routine that records its source or error, while plays whose task is dropped show what happens
 * with no waiter. The rest covers pausing, resuming, volume and the loss of a source, the channel
 * or its host object.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/async/Awaiters.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "game/common/runtime/AudioChannel.h"
#include "support/TestWorld.h"

using KestinCommon::AudioChannel;
using SourceHandle = AudioChannel::SourceHandle;

#include "support/PlayOutcome.h"

namespace {

// Silent samples, 1000 for each second: 0.1 s gives 100 zeros.
std::shared_ptr<engine::AudioClip> Clip(const std::string& name, double seconds) {
    return engine::AudioClip::FromSamples(name, 1000, 1,
                                          std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 1000), 0));
}

// Clips by name; a load takes one frame, or waits for its gate when one is set.
class ScriptedLoader : public KestinCommon::IAudioLoader {
public:
    engine::Task<std::shared_ptr<engine::AudioClip>> AsyncLoadAudioClip(std::string name) override {
        // Recorded before the first suspension, so a test can see that the load began inside the
        // call.
        requests.push_back(name);
        if (auto gate = gates.find(name); gate != gates.end()) {
            // Copied into the coroutine's frame, because a test may assign a new gate to the same
            // name. The copy has to share its state with the map entry, on which the tests call
            // SetResult.
            engine::Completion<> wait = gate->second;
            co_await wait;
        } else {
            co_await engine::NextFrame();
        }
        // Checked after the wait, so a failure arrives on a later frame. A name that is neither
        // failing nor in clips gives null instead of an exception.
        if (failing.contains(name)) throw std::runtime_error("cannot load " + name);
        auto it = clips.find(name);
        co_return it == clips.end() ? nullptr : it->second;
    }

    std::map<std::string, std::shared_ptr<engine::AudioClip>> clips{{"loop", Clip("loop", 1.0)},
                                                                    {"click", Clip("click", 0.1)},
                                                                    {"fast", Clip("fast", 1.0)},
                                                                    {"slow", Clip("slow", 1.0)}};
    std::map<std::string, engine::Completion<>> gates;
    std::set<std::string> failing;
    std::vector<std::string> requests;
};

using Outcome = testsupport::PlayOutcome;
using testsupport::AwaitPlay;

class AudioChannelTest : public ::testing::Test {
protected:
    AudioChannelTest() { host = world.engine->GetScene().CreateObject("host"); }
    std::unique_ptr<AudioChannel> Channel(AudioChannel::Type type) {
        return std::make_unique<AudioChannel>(host, loader, type);
    }
    // Awaited from a routine of its own, as game code would.
    std::shared_ptr<Outcome> Awaited(engine::Task<SourceHandle> play) {
        auto out = std::make_shared<Outcome>();
        world.engine->StartRoutine(AwaitPlay(std::move(play), out.get()));
        // The routine holds a raw pointer to the outcome, so the fixture keeps a reference even
        // when the test drops its own.
        outcomes.push_back(out);
        return out;
    }
    bool LoggedAboveInfo() const {
        for (const auto& m : world.logged)
            if (m.kind != engine::LogKind::Log) return true;
        return false;
    }

    testsupport::TestWorld world;
    std::shared_ptr<ScriptedLoader> loader = std::make_shared<ScriptedLoader>();
    engine::SceneObject* host = nullptr;
    std::vector<std::shared_ptr<Outcome>> outcomes;
};

TEST_F(AudioChannelTest, APlayStartsInTheCallAwaitedOrNotAndEndsOnALaterFrame) {
    auto channel = Channel(AudioChannel::Type::Multiply);
    channel->Play("loop", true); // the task is dropped at once
    EXPECT_EQ(loader->requests, std::vector<std::string>{"loop"}) << "the load began inside the call";
    auto awaited = Awaited(channel->Play("click"));
    EXPECT_FALSE(awaited->done);
    EXPECT_TRUE(channel->Sources().empty()) << "sources are picked after the load";
    world.Frames(3);
    ASSERT_TRUE(awaited->done);
    // Both loads take one frame and loop was asked for first, so it gets source 0. It is still
    // playing when click picks, which forces a second source.
    ASSERT_EQ(channel->Sources().size(), 2u);
    EXPECT_TRUE(channel->Sources()[0]->IsPlaying()) << "the unawaited play still plays";
    EXPECT_EQ(channel->Sources()[0]->Clip()->Name(), "loop");
    EXPECT_EQ(awaited->source, channel->Sources()[1]);
    EXPECT_EQ(awaited->source->Clip()->Name(), "click");
}

TEST_F(AudioChannelTest, OverlappingPlaysPickInTheOrderTheirLoadsFinish) {
    auto channel = Channel(AudioChannel::Type::Multiply);
    // Indexing alone creates an open gate, which holds the load of that name until SetResult.
    loader->gates["slow"];
    loader->gates["fast"];
    auto slow = Awaited(channel->Play("slow", true));
    auto fast = Awaited(channel->Play("fast", true));
    world.Frames(2);
    // Gates open in the reverse order of the calls: fast finds no source and makes index 0, then
    // slow finds that one busy with its loop and gets index 1.
    loader->gates["fast"].SetResult();
    world.Frames(2);
    loader->gates["slow"].SetResult();
    world.Frames(2);
    ASSERT_TRUE(slow->done && fast->done);
    EXPECT_EQ(fast->source, channel->Sources().at(0));
    EXPECT_EQ(slow->source, channel->Sources().at(1));
}

TEST_F(AudioChannelTest, AClipThatDoesNotLoadStillGetsAConfiguredSilentSource) {
    auto channel = Channel(AudioChannel::Type::Single);
    // Set before a source exists, so the 0.4 read below shows that a new source takes over the
    // volume stored in the channel.
    channel->SetVolume(0.4f);
    auto out = Awaited(channel->Play("nothing", true));
    world.Frames(3);
    ASSERT_TRUE(out->done);
    ASSERT_TRUE(out->source);
    EXPECT_EQ(out->source->Clip(), nullptr);
    EXPECT_TRUE(out->source->Loop());
    EXPECT_FLOAT_EQ(out->source->Volume(), 0.4f);
    EXPECT_FALSE(out->source->IsPlaying());
    EXPECT_FALSE(LoggedAboveInfo());
}

TEST_F(AudioChannelTest, ALoaderExceptionReachesOnlyThoseWhoAwait) {
    auto channel = Channel(AudioChannel::Type::Multiply);
    loader->failing.insert("click");
    // Two plays of the failing clip: the awaited one must hand over the error, the dropped one
    // must leave no warning or error in the log.
    auto out = Awaited(channel->Play("click"));
    channel->Play("click");
    world.Frames(3);
    ASSERT_TRUE(out->done);
    EXPECT_EQ(out->error, "cannot load click");
    EXPECT_FALSE(LoggedAboveInfo()) << "the unawaited failure stays quiet";
    // The failure comes before a source is picked, so none was made.
    EXPECT_TRUE(channel->Sources().empty());

    auto next = Awaited(channel->Play("loop", true));
    world.Frames(3);
    EXPECT_TRUE(next->source && next->source->IsPlaying()) << "the channel goes on working";
}

TEST_F(AudioChannelTest, APausedSourceIsNotTakenForTheNextSound) {
    auto channel = Channel(AudioChannel::Type::Multiply);
    auto rain = Awaited(channel->Play("loop", true));
    world.Frames(31);
    channel->Pause();
    // Read while paused. Three frames pass for the click before Resume, so an equal value
    // afterwards shows that the position did not run on.
    const double heldAt = rain->source->Time();
    auto click = Awaited(channel->Play("click"));
    world.Frames(3);
    ASSERT_TRUE(click->done);
    EXPECT_NE(click->source, rain->source) << "taking it would replace the paused loop";
    EXPECT_EQ(rain->source->Clip()->Name(), "loop");

    channel->Resume();
    EXPECT_TRUE(rain->source->IsPlaying());
    EXPECT_NEAR(rain->source->Time(), heldAt, 1e-9) << "a paused source continues";
}

TEST_F(AudioChannelTest, ResumeRestartsFinishedSourcesAndStopAndMuteReachEveryOne) {
    auto channel = Channel(AudioChannel::Type::Multiply);
    auto rain = Awaited(channel->Play("loop", true));
    auto click = Awaited(channel->Play("click"));
    world.Frames(30);
    ASSERT_TRUE(rain->source && click->source);
    EXPECT_FALSE(click->source->IsPlaying()) << "the 0.1 s click is over";
    // Neither source is paused here, unlike in the test above: the finished click starts over, and
    // the loop in mid-play goes back to 0 instead of carrying on.
    channel->Resume();
    EXPECT_TRUE(click->source->IsPlaying()) << "a finished source starts its assigned clip again";
    EXPECT_DOUBLE_EQ(click->source->Time(), 0);
    EXPECT_DOUBLE_EQ(rain->source->Time(), 0) << "the engine's play restarts a playing source";

    channel->Stop();
    EXPECT_FALSE(rain->source->IsPlaying() || click->source->IsPlaying());
    channel->Mute();
    EXPECT_EQ(channel->Volume(), 0);
    EXPECT_EQ(rain->source->Volume(), 0);
    EXPECT_EQ(click->source->Volume(), 0);
}

TEST_F(AudioChannelTest, SourcesDestroyedBySomeoneElseAreLeftOut) {
    auto channel = Channel(AudioChannel::Type::Single);
    auto first = Awaited(channel->Play("loop", true));
    world.Frames(2);
    ASSERT_TRUE(first->source);
    // Destroys the source without telling the channel. After the next frame, SetVolume and Pause
    // have to pass over it, and the next play cannot reuse it.
    world.engine->GetScene().Destroy(first->source.Get());
    world.Frames(1);
    channel->SetVolume(0.5f);
    channel->Pause();
    auto second = Awaited(channel->Play("fast", true));
    world.Frames(2);
    ASSERT_TRUE(second->source);
    EXPECT_TRUE(second->source->IsPlaying()) << "the music channel made itself a new source";
    // One entry and not two: the destroyed source has left the list and the new one stands at
    // index 0.
    ASSERT_EQ(channel->Sources().size(), 1u);
    EXPECT_EQ(channel->Sources()[0], second->source);
}

TEST_F(AudioChannelTest, APlayWhoseChannelOrObjectIsGoneAnswersItsWaiter) {
    loader->gates["slow"];
    auto channel = Channel(AudioChannel::Type::Multiply);
    auto orphan = Awaited(channel->Play("slow", true));
    world.Frames(1);
    // The channel goes while its load is still held at the gate, so the play continues with no
    // channel to pick a source from and must answer with an error.
    channel.reset();
    loader->gates["slow"].SetResult();
    world.Frames(2);
    ASSERT_TRUE(orphan->done);
    EXPECT_NE(orphan->error.find("destroyed while its sound was loading"), std::string::npos) << orphan->error;

    // A new, open gate is needed: the old one already has its result and would let the next load
    // through.
    loader->gates["slow"] = {};
    channel = Channel(AudioChannel::Type::Multiply);
    auto dropped = Awaited(channel->Play("slow", true));
    world.Frames(1);
    // Now the object goes and the channel stays. This gate is never opened, so the answer has to
    // come from the destruction and not from the load.
    world.engine->GetScene().Destroy(host);
    world.Frames(2);
    ASSERT_TRUE(dropped->done);
    EXPECT_NE(dropped->error.find("dropped"), std::string::npos) << dropped->error;
    // A play begun after the destruction fails through its task too, with a different message from
    // the one that was under way.
    auto late = Awaited(channel->Play("loop", true));
    world.Frames(1);
    EXPECT_NE(late->error.find("has been destroyed"), std::string::npos) << late->error;
}

} // namespace
