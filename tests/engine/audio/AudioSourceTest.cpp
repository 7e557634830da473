/*
 * Plays clips on an AudioSource in a real Engine, stepped a sixtieth of a second at a time, and
 * checks how long they last and how pause, stop and clip changes act on them. Most tests create no
 * AudioSystem, so a source's place and end are measured purely in frames. The last two attach a
 * RecordingBackend, one to see which voices and volumes reach it, the other to remove it while a
 * clip plays. The fixture gathers log messages above the plain kind, so refusals can be counted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTestSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"

namespace {

using audiotest::Clip;

constexpr double kFrame = 1.0 / 60;

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetEchoToStderr(false);
        // Added before the engine is made, so that messages from its construction are caught too.
        listener = engine::Log::AddListener([this](const engine::LogMessage& m) {
            if (m.kind != engine::LogKind::Log) warnings.push_back(m.text);
        });
        world = std::make_unique<engine::Engine>();
        object = world->GetScene().CreateObject("speaker");
        source = object->AddComponent<engine::AudioSource>();
    }
    void TearDown() override {
        // The engine goes first, while the listener can still hear it. The listener captures this
        // fixture and has to be removed before the fixture is destroyed.
        world.reset();
        engine::Log::RemoveListener(listener);
        engine::Log::SetEchoToStderr(true);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) world->Step(kFrame);
    }
    // Frames until the source stops playing, at most `limit`.
    int FramesUntilSilent(int limit = 1000) {
        int frames = 0;
        while (source->IsPlaying() && frames < limit) {
            Frames(1);
            ++frames;
        }
        return frames;
    }

    std::unique_ptr<engine::Engine> world;
    // Neither pointer owns anything; both are invalid once the world is reset.
    engine::SceneObject* object = nullptr;
    engine::AudioSource* source = nullptr;
    // Holds errors and exceptions too, whatever is not LogKind::Log.
    std::vector<std::string> warnings;
    engine::Log::ListenerId listener = 0;
};

TEST_F(AudioSourceTest, AClipPlaysForItsLengthInFramesWhetherAssignedOrOnTop) {
    struct Case {
        const char* name;
        double seconds;
        bool oneShot;
        int frames; // until it no longer plays
    };
    // A clip ends in the frame that reaches its length, so the count is seconds * 60 rounded up:
    // 0.07 s is 4.2 frames and lasts 5.
    const Case cases[] = {
        {"1 s assigned", 1.0, false, 60},
        {"1 s on top", 1.0, true, 60},
        {"0.25 s assigned", 0.25, false, 15},
        {"0.07 s on top ends within its fifth frame", 0.07, true, 5},
        {"an empty clip never plays", 0.0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is shared by the cases. Stopping it and clearing the clip lets the one-shot
        // cases check that Clip() is still null afterwards.
        source->Stop();
        source->SetClip(nullptr);
        auto clip = Clip(c.seconds);
        if (c.oneShot) {
            source->PlayOneShot(clip);
            EXPECT_EQ(source->Clip(), nullptr) << "a one-shot leaves the assigned clip alone";
        } else {
            source->SetClip(clip);
            source->Play();
        }
        EXPECT_EQ(FramesUntilSilent(), c.frames);
        EXPECT_DOUBLE_EQ(source->Time(), 0);
    }
}

TEST_F(AudioSourceTest, TimeFollowsTheFramesAndWrapsWhenLooping) {
    source->SetClip(Clip(1.0));
    source->SetLoop(true);
    source->Play();
    Frames(30);
    EXPECT_NEAR(source->Time(), 0.5, 1e-9);
    // 90 frames make 1.5 s, which wraps to 0.5 s in a one-second clip.
    Frames(60);
    EXPECT_TRUE(source->IsPlaying()) << "a loop never ends by itself";
    EXPECT_NEAR(source->Time(), 0.5, 1e-9);
}

TEST_F(AudioSourceTest, PauseHoldsThePlaceAndPlayOrUnPauseContinuesFromIt) {
    for (bool viaPlay : {false, true}) {
        SCOPED_TRACE(viaPlay ? "Play" : "UnPause");
        source->SetClip(Clip(1.0));
        source->Play();
        source->PlayOneShot(Clip(1.0, "top"));
        Frames(30);
        source->Pause();
        // Two seconds, longer than either clip, so anything that ran on during the pause would
        // have ended.
        Frames(120);
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_TRUE(source->IsPaused());
        EXPECT_NEAR(source->Time(), 0.5, 1e-9);
        if (viaPlay) {
            source->Play();
        } else {
            source->UnPause();
        }
        EXPECT_FALSE(source->IsPaused());
        EXPECT_NEAR(source->Time(), 0.5, 1e-9) << "continues rather than restarting";
        // IsPlaying stays true while the assigned clip or a one-shot sounds, so restarting either
        // of them would give 60 here.
        EXPECT_EQ(FramesUntilSilent(), 30) << "the one-shot was held and continued too";
    }
}

TEST_F(AudioSourceTest, PlayRestartsAPlayingClipAndStopEndsEverything) {
    source->SetClip(Clip(1.0));
    source->Play();
    Frames(45);
    source->Play();
    EXPECT_DOUBLE_EQ(source->Time(), 0);
    // 60, not the 15 frames that were left before the restart.
    EXPECT_EQ(FramesUntilSilent(), 60);

    source->SetLoop(true);
    source->Play();
    // Both the loop and this long one-shot would still be sounding if Stop missed one of them.
    source->PlayOneShot(Clip(5.0));
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(source->IsPaused());
    source->UnPause();
    EXPECT_FALSE(source->IsPlaying()) << "nothing to continue after a stop";
}

TEST_F(AudioSourceTest, AnotherClipStopsTheAssignedOneButNotTheOneShots) {
    auto first = Clip(1.0, "first");
    source->SetClip(first);
    source->Play();
    Frames(10);
    // Assigning the clip already set must not count as a change.
    source->SetClip(first);
    EXPECT_NEAR(source->Time(), 10 * kFrame, 1e-9) << "the same clip keeps playing";

    source->PlayOneShot(Clip(0.5, "top"));
    source->SetClip(Clip(1.0, "second"));
    EXPECT_DOUBLE_EQ(source->Time(), 0);
    EXPECT_TRUE(source->IsPlaying()) << "the one-shot goes on";
    // The one-shot's half second. The first clip had 50 frames left, so a higher count would mean
    // it was still playing, and the second was never started.
    EXPECT_EQ(FramesUntilSilent(), 30);
}

TEST_F(AudioSourceTest, SoundRunsOnUnscaledTime) {
    source->SetClip(Clip(1.0));
    source->Play();
    engine::Time::SetTimeScale(0);
    Frames(30);
    EXPECT_NEAR(source->Time(), 0.5, 1e-9) << "pausing the game by time scale does not hold real sound";
}

TEST_F(AudioSourceTest, AnInactiveSourceStopsAndRefusesToPlay) {
    source->SetClip(Clip(1.0));
    source->Play();
    object->SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    source->PlayOneShot(Clip(1.0));
    EXPECT_FALSE(source->IsPlaying());
    // One warning for each refused call, which also shows that deactivating the object logged
    // none.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("disabled audio source"), std::string::npos);

    object->SetActive(true);
    EXPECT_FALSE(source->IsPlaying()) << "not resumed by coming back";
}

TEST_F(AudioSourceTest, VolumeIsClampedToTheUnitRange) {
    // NaN needs its own handling: comparisons with it are false, so an ordinary clamp would hand
    // it back.
    const std::pair<float, float> cases[] = {
        {0.25f, 0.25f}, {1.5f, 1}, {-0.5f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (auto [in, out] : cases) {
        source->SetVolume(in);
        EXPECT_EQ(source->Volume(), out) << in;
    }
}

TEST_F(AudioSourceTest, TheBackendHearsEveryVoiceWithItsVolume) {
    auto backend = std::make_shared<audiotest::RecordingBackend>();
    // Set before the system exists, to show that a backend is told the current volume when it is
    // attached and not just at the next change. The value is static, so it is put back to 1 at the
    // end for later tests.
    engine::AudioListener::SetVolume(0.5f);
    {
        engine::AudioSystem audio(backend);
        EXPECT_EQ(backend->master, 0.5f) << "the listener's volume reaches a new backend";
        engine::AudioListener::SetVolume(2);
        EXPECT_EQ(backend->master, 1.0f);

        source->SetVolume(0.8f);
        source->SetClip(Clip(1.0, "music"));
        source->SetLoop(true);
        source->Play();
        source->PlayOneShot(Clip(1.0, "click"), 0.5f);
        // Voices are recorded in the order they start and stay listed after stopping: 0 is the
        // music, 1 the click, and 2 will be the restarted music.
        ASSERT_EQ(backend->voices.size(), 2u);
        EXPECT_EQ(backend->voices[0].clip, "music");
        EXPECT_TRUE(backend->voices[0].loop);
        EXPECT_FLOAT_EQ(backend->voices[0].volume, 0.8f);
        EXPECT_FALSE(backend->voices[1].loop);
        // 0.8 * 0.5. The factor belongs to the one-shot and is applied again whenever the source's
        // volume changes, so 0.5 later gives 0.25.
        EXPECT_FLOAT_EQ(backend->voices[1].volume, 0.4f) << "a one-shot scales the source's volume";

        source->SetMute(true);
        EXPECT_EQ(backend->voices[0].volume, 0);
        EXPECT_EQ(backend->voices[1].volume, 0);
        source->SetMute(false);
        source->SetVolume(0.5f);
        EXPECT_FLOAT_EQ(backend->voices[1].volume, 0.25f);

        source->Pause();
        EXPECT_TRUE(backend->voices[0].paused && backend->voices[1].paused);
        source->UnPause();
        EXPECT_FALSE(backend->voices[0].paused || backend->voices[1].paused);
        // The source is playing again after UnPause, so this restarts the clip instead of
        // continuing it.
        source->Play();
        EXPECT_TRUE(backend->voices[0].stopped) << "a restart is a new voice";
        EXPECT_FALSE(backend->voices[1].stopped);
        ASSERT_EQ(backend->voices.size(), 3u);
        world->GetScene().Destroy(source);
        // A frame is run before looking, so the destruction has been carried out by then. The
        // source pointer must not be used from here on.
        Frames(1);
        EXPECT_TRUE(backend->voices[1].stopped && backend->voices[2].stopped) << "a destroyed source falls silent";
    }
    engine::AudioListener::SetVolume(1);
}

TEST_F(AudioSourceTest, SourcesOutlivingTheirBackendStaySafe) {
    auto backend = std::make_shared<audiotest::RecordingBackend>();
    auto audio = std::make_unique<engine::AudioSystem>(backend);
    source->SetClip(Clip(1.0));
    source->Play();
    // The system goes before the test's own reference to the backend, while the source is still
    // playing. The calls below then act on a source whose voice was started through a backend that
    // is no longer attached.
    audio.reset();
    backend.reset();
    source->Pause();
    source->SetVolume(0.3f);
    source->Stop();
    source->Play(); // through the silent fallback now
    EXPECT_TRUE(source->IsPlaying());
}

} // namespace
