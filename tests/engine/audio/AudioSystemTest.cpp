/*
 * Plays AudioSource components in a real Engine against an AudioSystem that is either silent or
 * backed by SDL_mixer, and compares the sources' answers with the mixer's own channel counts. The
 * fixture builds the engine, the clip loader and one source; each test then creates its own
 * AudioSystem, which becomes the current one for as long as it lives. SDL picks its driver from
 * the environment when audio is opened, so an AudioDriver has to stand before the system in every
 * test that opens a device. Device tests skip themselves when the dummy driver is not available.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL_mixer.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/audio/AudioAssets.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTestSupport.h"
#include "engine/core/Log.h"
#include "engine/platform/sdl/SdlMixerBackend.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "support/LogCapture.h"

namespace {

// Sets SDL_AUDIODRIVER for one test and puts the old value back.
class AudioDriver {
public:
    explicit AudioDriver(const char* driver) {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be good afterwards.
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) previous = old;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~AudioDriver() {
        if (previous) {
            setenv("SDL_AUDIODRIVER", previous->c_str(), 1);
        } else {
            // A variable that was not set is removed again, not left empty, so later tests see the
            // environment they started with.
            unsetenv("SDL_AUDIODRIVER");
        }
    }

private:
    std::optional<std::string> previous;
};

class AudioSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<engine::Engine>(engine::EngineOptions{ZAVREL_TEST_FIXTURES "/audio", {}});
        // Tests load clips by name, so the loader must be registered before the first Load of an
        // AudioClip.
        engine::RegisterAudioClipLoader(world->Assets());
        source = world->GetScene().CreateObject("speaker")->AddComponent<engine::AudioSource>();
    }
    // Runs after the test body's locals are gone, so a system created there is destroyed before
    // the engine. The shutdown test resets the world itself, and then this does nothing.
    void TearDown() override { world.reset(); }
    bool Warned(const std::string& needle) const { return capture.Logged(needle, engine::LogKind::Warning); }
    // The dummy driver needs no hardware, but a build of SDL may lack it.
    std::unique_ptr<engine::AudioSystem> OpenDummyDevice() {
        auto audio = std::make_unique<engine::AudioSystem>(engine::SdlMixerBackend::OpenOrSilent());
        // OpenOrSilent falls back instead of failing, so a silent backend is the sign that the
        // driver is missing. Null tells the test to skip.
        if (audio->Backend().IsSilent()) return nullptr;
        return audio;
    }
    // Channel -1 asks SDL_mixer for a count over all channels. A paused channel still counts as
    // playing, so the two counts overlap.
    static int PlayingChannels() { return Mix_Playing(-1); }
    static int PausedChannels() { return Mix_Paused(-1); }

    std::unique_ptr<engine::Engine> world;
    // Owned by its scene object, so the pointer is dead once the world is reset.
    engine::AudioSource* source = nullptr;
    testsupport::LogCapture capture;
    std::vector<engine::LogMessage>& logged = capture.messages;
};

TEST_F(AudioSystemTest, HeadlessIsSilentAndADeviceThatDoesNotOpenFallsBackWithAWarning) {
    {
        engine::AudioSystem audio;
        EXPECT_TRUE(audio.Backend().IsSilent());
        EXPECT_EQ(engine::AudioSystem::Current(), &audio);
        EXPECT_FALSE(Warned("sound device"));
    }
    // The block above has destroyed its system, which must also clear the current one.
    EXPECT_EQ(engine::AudioSystem::Current(), nullptr);
    EXPECT_TRUE(engine::AudioSystem::CurrentBackend()->IsSilent()) << "no system: silent";

    AudioDriver driver("zavrel-no-such-driver");
    engine::AudioSystem audio(engine::SdlMixerBackend::OpenOrSilent());
    EXPECT_TRUE(audio.Backend().IsSilent());
    EXPECT_TRUE(Warned("No sound device could be opened"));
    source->SetClip(audiotest::Clip(1.0));
    source->Play();
    // Half of the one-second clip is still left after this step, so the source must report that it
    // is playing.
    world->Step(0.5);
    EXPECT_TRUE(source->IsPlaying()) << "the game goes on without sound";
}

TEST_F(AudioSystemTest, TheDummyDeviceMixesWhatSourcesPlay) {
    AudioDriver driver("dummy");
    auto audio = OpenDummyDevice();
    if (!audio) GTEST_SKIP() << "SDL has no dummy audio driver here";
    EXPECT_EQ(audio->Backend().Name(), "SDL_mixer");

    auto beep = world->Assets().Load<engine::AudioClip>("beep");
    auto tone = world->Assets().Load<engine::AudioClip>("tone");
    ASSERT_TRUE(beep && tone);
    source->SetClip(beep);
    // Looping keeps the beep on its channel however short the clip is, so the counts below do not
    // depend on timing.
    source->SetLoop(true);
    source->SetVolume(0.5f);
    source->Play();
    source->PlayOneShot(tone); // an Ogg stream, decoded by the mixer
    EXPECT_EQ(PlayingChannels(), 2);
    // The first voice takes the first channel.
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME / 2);
    // Listener and source volume multiply: 0.5 * 0.5 leaves a quarter, 32 of the mixer's 128. The
    // -1 passed to Mix_Volume only reads the value.
    engine::AudioListener::SetVolume(0.5f);
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME / 4);
    // The listener volume is static and outlives this test, so it goes back to full.
    engine::AudioListener::SetVolume(1);

    // Pause, UnPause and Stop act on the whole source, so the one-shot's channel must follow along
    // with the looping clip's.
    source->Pause();
    EXPECT_EQ(PausedChannels(), 2);
    source->UnPause();
    EXPECT_EQ(PausedChannels(), 0);
    source->Stop();
    EXPECT_EQ(PlayingChannels(), 0);

    std::string error;
    // The first system still holds the device here, so a second Open has to return null and give
    // its reason.
    EXPECT_EQ(engine::SdlMixerBackend::Open(error), nullptr);
    EXPECT_NE(error.find("already open"), std::string::npos) << "one device at a time";
}

// A quitting game lets the device go at once and goes on saving; what its
// sources still ask of the sound afterwards reaches nothing.
TEST_F(AudioSystemTest, ShuttingDownSilencesAtOnceAndFreesTheDeviceWhenDestroyed) {
    AudioDriver driver("dummy");
    auto audio = OpenDummyDevice();
    if (!audio) GTEST_SKIP() << "SDL has no dummy audio driver here";
    auto beep = world->Assets().Load<engine::AudioClip>("beep");
    ASSERT_TRUE(beep);
    source->SetClip(beep);
    source->SetLoop(true);
    source->Play();

    audio->BeginShutdown();
    audio->BeginShutdown(); // twice is once
    auto& backend = audio->Backend();
    // Id 0 means that no voice was started.
    EXPECT_EQ(backend.Start(beep, false, 1), 0u) << "nothing new starts";
    // The source still believes it has a voice, so these calls reach a backend that has already
    // shut down. They have to pass without effect.
    source->SetVolume(0.2f);
    source->Pause();
    source->Stop();
    engine::AudioListener::SetVolume(0.5f);
    engine::AudioListener::SetVolume(1);
    world.reset(); // the scene's sources go while the device may still be closing
    audio.reset();

    std::string error;
    // Only one device can be open at a time, so this succeeds only if destroying the system really
    // closed the first one.
    auto again = engine::SdlMixerBackend::Open(error);
    EXPECT_NE(again, nullptr) << "the device is free again: " << error;
}

TEST_F(AudioSystemTest, AVoiceThatLostItsChannelNeverStopsTheNextSound) {
    AudioDriver driver("dummy");
    auto audio = OpenDummyDevice();
    if (!audio) GTEST_SKIP() << "SDL has no dummy audio driver here";
    // The cast holds because OpenDummyDevice never returns a silent backend. ChannelOf is needed
    // to see which mixer channel a voice has.
    auto& backend = static_cast<engine::SdlMixerBackend&>(audio->Backend());
    // Five seconds is long enough that neither voice ends by itself during the test.
    auto clip = audiotest::Clip(5.0);
    engine::VoiceId first = backend.Start(clip, false, 1);
    const int channel = backend.ChannelOf(first);
    ASSERT_GE(channel, 0);
    backend.Stop(first);
    engine::VoiceId second = backend.Start(clip, false, 1);
    // The rest proves something only if both ids have had the same channel, hence an assertion
    // that ends the test.
    ASSERT_EQ(backend.ChannelOf(second), channel) << "the freed channel is taken again";
    EXPECT_EQ(backend.ChannelOf(first), -1);
    backend.Stop(first);
    backend.Pause(first);
    EXPECT_EQ(Mix_Playing(channel), 1);
    EXPECT_EQ(Mix_Paused(channel), 0);
}

TEST_F(AudioSystemTest, IsPlayingIsTheSameFrameByFrameOnEitherBackend) {
    // Play, one-shot on top, pause, continue, stop: the answers per frame.
    auto script = [this] {
        std::vector<bool> playing;
        // Clears what an earlier run left on the source, so both runs start alike.
        source->Stop();
        source->SetClip(audiotest::Clip(0.5));
        source->SetLoop(false);
        source->Play();
        // At 60 frames a second the 0.5 s clip needs 30 frames and the 0.6 s one-shot 36. The
        // pause covers frames 20 to 39, so the clip ends with frame 49 and only the one-shot keeps
        // the source playing after that.
        for (int frame = 0; frame < 90; ++frame) {
            if (frame == 10) source->PlayOneShot(audiotest::Clip(0.6));
            if (frame == 20) source->Pause();
            if (frame == 40) source->UnPause();
            world->Step(1.0 / 60);
            playing.push_back(source->IsPlaying());
        }
        return playing;
    };
    std::vector<bool> silent;
    {
        // This system must be gone before the device is opened, so that the second run uses the
        // mixer.
        engine::AudioSystem audio;
        silent = script();
    }
    AudioDriver driver("dummy");
    auto audio = OpenDummyDevice();
    if (!audio) GTEST_SKIP() << "SDL has no dummy audio driver here";
    // The lists can match only if IsPlaying follows the stepped time and not how far the device
    // has got.
    EXPECT_EQ(script(), silent);
    // Playing until the one-shot ends: frame 10 + 36 frames + 20 paused.
    EXPECT_TRUE(silent[64]);
    EXPECT_FALSE(silent[65]);
}

} // namespace
