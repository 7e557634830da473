/*
 * Runs the static AudioManager with the game's own loader and sounds on simulated frames. Init has
 * to come first: before it, pausing and volume calls throw and a play fails through its task.
 * After it, one host object carries the listener and the sources of two channels, music with a
 * single reused source and effects with as many as overlap. Played steps frames until a play's
 * source is known, and tests compare the handles it returns to see which source was reused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/async/Awaiters.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "game/common/runtime/AudioManager.h"
#include "game/core/GameAudioLoader.h"
#include "support/TestWorld.h"

using KestinCommon::AudioManager;
using SourceHandle = KestinCommon::AudioChannel::SourceHandle;

#include "support/PlayOutcome.h"

namespace {

// Counts the clips it was asked for and finds none.
class CountingLoader : public KestinCommon::IAudioLoader {
public:
    engine::Task<std::shared_ptr<engine::AudioClip>> AsyncLoadAudioClip(std::string name) override {
        requests.push_back(name);
        co_await engine::NextFrame();
        co_return nullptr;
    }
    std::vector<std::string> requests;
};

using Outcome = testsupport::PlayOutcome;
using testsupport::AwaitPlay;

// The real sounds through the game's loader, headless.
class AudioManagerTest : public ::testing::Test {
protected:
    // Plays and waits until the source is known.
    SourceHandle Played(engine::Task<SourceHandle> play) {
        Outcome out;
        world.engine->StartRoutine(AwaitPlay(std::move(play), &out));
        // Stops as soon as the play has ended, and after ten frames at the latest, so a play that
        // never ends fails the check below instead of hanging the test.
        for (int i = 0; i < 10 && !out.done; ++i) world.Frames(1);
        EXPECT_TRUE(out.done);
        EXPECT_EQ(out.error, "");
        return out.source;
    }
    engine::SceneObject* Host() const { return world.engine->GetScene().Find("[AudioManager]"); }
    // Counts music and effects together, since both channels put their sources on the host object.
    std::size_t SourceCount() const { return Host()->GetComponents<engine::AudioSource>().size(); }

    testsupport::TestWorld world;
    // Declared after world, so it is built after it and destroyed before it.
    engine::AudioSystem audio;
};

TEST_F(AudioManagerTest, NothingWorksBeforeInit) {
    EXPECT_EQ(AudioManager::GetAudioListener(), nullptr);
    EXPECT_THROW(AudioManager::PauseBgm(), std::logic_error);
    EXPECT_THROW(AudioManager::SetBgmVolume(1), std::logic_error);
    EXPECT_THROW(AudioManager::SetSfxVolume(1), std::logic_error);
    Outcome out;
    // The call itself does not throw: a play is a task, so the error reaches the routine that
    // awaits it.
    world.engine->StartRoutine(AwaitPlay(AudioManager::PlaySound("btn"), &out));
    world.Frames(1);
    EXPECT_EQ(out.error, "AudioManager.Init has not run");
}

TEST_F(AudioManagerTest, InitMakesOneObjectWithTheListenerThatSurvivesSceneLoads) {
    AudioManager::Init(std::make_shared<GameAudioLoader>());
    ASSERT_NE(Host(), nullptr);
    EXPECT_EQ(Host()->GetComponent<engine::AudioListener>(), AudioManager::GetAudioListener());
    // The host must outlast the unloading. It is looked up by name again after a frame, when a
    // pending destruction would have taken effect.
    world.engine->GetScene().UnloadScene();
    world.Frames(1);
    ASSERT_NE(Host(), nullptr);
    EXPECT_NE(AudioManager::GetAudioListener(), nullptr);
}

TEST_F(AudioManagerTest, InitTwiceKeepsTheFirstLoaderAndChannels) {
    AudioManager::Init(std::make_shared<GameAudioLoader>());
    SourceHandle music = Played(AudioManager::PlayBgm("bg"));
    // Records its requests, so an empty list after the next play shows that the second Init did
    // not put this loader in.
    auto other = std::make_shared<CountingLoader>();
    AudioManager::Init(other);
    SourceHandle again = Played(AudioManager::PlayBgm("rain"));
    EXPECT_TRUE(other->requests.empty());
    EXPECT_EQ(again, music);
    ASSERT_TRUE(again->Clip());
    EXPECT_EQ(again->Clip()->Name(), "rain");
    int hosts = 0;
    // The comparison adds 1 for a root of that name; a second Init that made its own object would
    // bring the count to 2.
    for (auto* root : world.engine->GetScene().RootObjects()) hosts += root->Name() == "[AudioManager]";
    EXPECT_EQ(hosts, 1);
}

TEST_F(AudioManagerTest, PlayBgmTwiceLeavesOneLoopingMusicSourceWithTheSecondClip) {
    AudioManager::Init(std::make_shared<GameAudioLoader>());
    SourceHandle first = Played(AudioManager::PlayBgm("bg"));
    SourceHandle second = Played(AudioManager::PlayBgm("tanchuang"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(SourceCount(), 1u);
    EXPECT_EQ(second->Clip()->Name(), "tanchuang");
    EXPECT_TRUE(second->Loop());
    world.Seconds(3);
    EXPECT_TRUE(second->IsPlaying()) << "looped past the chime's length";
}

TEST_F(AudioManagerTest, LoopedEffectsKeepTheirSourcesUntilStopped) {
    AudioManager::Init(std::make_shared<GameAudioLoader>());
    SourceHandle rain = Played(AudioManager::PlaySound("rain", true));
    SourceHandle rain2 = Played(AudioManager::PlaySound("rain", true));
    EXPECT_NE(rain, rain2) << "two looped effects on an empty channel make two sources";
    SourceHandle click = Played(AudioManager::PlaySound("btn"));
    EXPECT_NE(click, rain);
    EXPECT_NE(click, rain2);
    world.Seconds(0.2);
    EXPECT_FALSE(click->IsPlaying()) << "the click is over";
    EXPECT_EQ(Played(AudioManager::PlaySound("btn")), click) << "its source is free again";

    world.Seconds(0.2);
    // The second click has run out too, so two sources are idle here, and the play must take
    // rain's, the one made earlier.
    rain->Stop();
    EXPECT_EQ(Played(AudioManager::PlaySound("rain", true)), rain) << "a stopped source is reused first";
    // Five plays needed three sources: rain's, rain2's and the click's.
    EXPECT_EQ(SourceCount(), 3u);
    EXPECT_TRUE(rain2->IsPlaying());
}

TEST_F(AudioManagerTest, VolumesAreClampedAndSetOnTheSourcesAlreadyMade) {
    AudioManager::Init(std::make_shared<GameAudioLoader>());
    SourceHandle music = Played(AudioManager::PlayBgm("bg"));
    SourceHandle rain = Played(AudioManager::PlaySound("rain", true));
    AudioManager::SetSfxVolume(0.3f);
    EXPECT_FLOAT_EQ(rain->Volume(), 0.3f);
    // 1.5 is cut to 1, and the -1 below to 0, so a volume stays between 0 and 1.
    AudioManager::SetSfxVolume(1.5f);
    EXPECT_EQ(rain->Volume(), 1);
    AudioManager::SetBgmVolume(-1);
    EXPECT_EQ(music->Volume(), 0);
    EXPECT_EQ(rain->Volume(), 1) << "channels keep their own volume";
    SourceHandle click = Played(AudioManager::PlaySound("btn"));
    EXPECT_EQ(click->Volume(), 1);
    // The play reuses the music source, and starting a clip must leave it at the channel's volume
    // of 0, not bring it back to 1.
    SourceHandle next = Played(AudioManager::PlayBgm("bg"));
    EXPECT_EQ(next->Volume(), 0) << "the music stays silent until its volume comes back";
    AudioManager::SetBgmVolume(1);
    EXPECT_EQ(music->Volume(), 1);
}

TEST_F(AudioManagerTest, TheGameSoundsLoadByAddressAndPauseBgmHoldsOnlyTheMusic) {
    AudioManager::Init(std::make_shared<GameAudioLoader>());
    SourceHandle music = Played(AudioManager::PlayBgm("bg"));
    ASSERT_TRUE(music && music->Clip());
    EXPECT_EQ(music->Clip()->Name(), "bg");
    EXPECT_GE(music->Clip()->Length(), 8.0);
    EXPECT_TRUE(music->IsPlaying());
    for (const char* name : {"btn", "tanchuang", "rain"}) {
        SourceHandle effect = Played(AudioManager::PlaySound(name));
        ASSERT_TRUE(effect && effect->Clip()) << name;
        EXPECT_EQ(effect->Clip()->Name(), name);
    }
    SourceHandle rain = Played(AudioManager::PlaySound("rain", true));
    // The looping rain is the counterpart: it has to play on while the music is held.
    AudioManager::PauseBgm();
    EXPECT_TRUE(music->IsPaused());
    EXPECT_TRUE(rain->IsPlaying());

    // A name without a clip still yields a source, just with no clip on it, and must not cause a
    // warning or error, as the loop over the log checks.
    SourceHandle none = Played(AudioManager::PlaySound("no-such-sound"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Clip(), nullptr);
    for (const auto& m : world.logged) EXPECT_EQ(m.kind, engine::LogKind::Log) << m.text;
    // The loader's direct call gives null even for a name that the awaited load finds, so a caller
    // cannot use it to get these sounds.
    EXPECT_EQ(GameAudioLoader().LoadAudioClip("bg"), nullptr);
}

} // namespace
