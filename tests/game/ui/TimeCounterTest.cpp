/*
 * Checks a countdown label against a wall clock that the tests move themselves. The counter works
 * from an end time, rounds the remaining time up to whole seconds, writes that to its text and
 * calls tickAction when the shown second changes and doneAction when it reaches zero. Frames moves
 * the clock and the engine together, while a bare Clock::Advance is time in which the game did not
 * run. Because the display follows the clock and not a sum of frames, the counter can catch up
 * after such a gap.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Clock.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIComponents.h"
#include "game/common/runtime/MeshText.h"
#include "game/ui/TimeCounter.h"
#include "support/ClockGuard.h"
#include "support/TestWorld.h"

namespace {

constexpr double frame = 1.0 / 60;

// A label on its own object, ticked by a real engine whose wall clock moves
// with every frame.
class TimeCounterTest : public ::testing::Test {
public:
    TimeCounterTest() {
        label = world.engine->GetScene().CreateObject("label");
        text = label->AddComponent<engine::Text>();
        counter = label->AddComponent<TimeCounter>();
        // Both callbacks write to the fixture, and a test that needs other behaviour replaces
        // them.
        counter->tickAction = [this](float p) { ticks.push_back(p); };
        counter->doneAction = [this] { ++done; };
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            // The clock moves before the step, so the counter already sees the new time in that
            // frame.
            engine::Clock::Advance(frame);
            world.engine->Step(frame);
        }
    }
    // Adding a half rounds to the nearest frame; without it, a quotient just under a whole number
    // would lose one frame in the cast.
    void Seconds(double s) { Frames(static_cast<int>(s / frame + 0.5)); }
    const std::string& Shown() const { return text->GetText(); }

    testsupport::TestWorld world;
    engine::SceneObject* label = nullptr;
    engine::Text* text = nullptr;
    TimeCounter* counter = nullptr;
    std::vector<float> ticks;
    int done = 0;
};

struct FormatCase {
    TimerType type;
    std::string format;
    int seconds;
    std::string expected;
};

class TimeCounterFormat : public TimeCounterTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(TimeCounterFormat, ShowsTheRemainingTimeInItsForm) {
    const auto& c = GetParam();
    counter->countertype = c.type;
    // An empty format in a case means that the counter's own default stays in use.
    if (!c.format.empty()) counter->format = c.format;
    // Setting the time writes the text at once, so the first check needs no frame.
    counter->SetRemainSeconds(c.seconds);
    EXPECT_EQ(Shown(), c.expected);
    // For 90 s, one frame leaves about 89.98 s, which rounds up to 90 again.
    Frames(1);
    EXPECT_EQ(Shown(), c.expected) << "a frame later the same second is still shown";
}

// 3725 s is 1 h, 2 min and 5 s. The split forms pass on 1, 2 and 5, HMINUTE drops the seconds, and
// MSECOND does not carry minutes into hours, so it shows 62 and 5. MINUTE with the default format
// gives 3725 / 60 = 62 followed by "s". SECONDS ignores the format and pads to two digits, and so
// does the value cast from 9. Hours are not cut at two digits: 360000 / 3600 = 100.
INSTANTIATE_TEST_SUITE_P(Forms, TimeCounterFormat,
                         ::testing::Values(FormatCase{TimerType::Auto, "", 90, "00:01:30"},
                                           FormatCase{TimerType::HMSECOND, "{0:D2}:{1:D2}:{2:D2}", 3725, "01:02:05"},
                                           FormatCase{TimerType::MINUTE, "", 3725, "62s"},
                                           FormatCase{TimerType::SECONDS, "{0} left", 5, "05"},
                                           FormatCase{TimerType::SECONDS, "", 125, "125"},
                                           FormatCase{TimerType::HOUR, "{0:D2}h", 360000, "100h"},
                                           FormatCase{TimerType::HMINUTE, "{0}:{1:D2}", 3725, "1:02"},
                                           FormatCase{TimerType::MSECOND, "{0}m{1:D2}", 3725, "62m05"},
                                           FormatCase{TimerType::Auto, "", 360000, "100:00:00"},
                                           FormatCase{static_cast<TimerType>(9), "{0}x", 7, "07"}));

TEST_F(TimeCounterTest, AutoCountsDownToZeroAndCallsDoneOnce) {
    counter->countertype = TimerType::Auto;
    counter->SetRemainSeconds(90);
    EXPECT_EQ(counter->TotalSeconds(), 90);
    // 1.5 s are left here, shown as 2. One second later 0.5 s is left, shown as 1, so zero appears
    // only when the time is really over.
    Seconds(88.5);
    EXPECT_EQ(Shown(), "00:00:02");
    Seconds(1);
    EXPECT_EQ(Shown(), "00:00:01");
    EXPECT_EQ(done, 0);
    Seconds(0.6);
    // At zero the Auto form drops to two parts instead of the three it uses while counting.
    EXPECT_EQ(Shown(), "00:00");
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(counter->Running());
    Seconds(3);
    EXPECT_EQ(done, 1) << "a stopped countdown calls nothing more";
    EXPECT_EQ(Shown(), "00:00");
}

TEST_F(TimeCounterTest, TicksOncePerShownSecondWithTheProgress) {
    counter->SetRemainSeconds(4);
    Seconds(5);
    // The first of the five ticks comes from SetRemainSeconds itself. Progress follows the shown
    // second: with 3 of 4 left it is 1 - 3 / 4 = 0.25.
    ASSERT_EQ(ticks.size(), 5u) << "4, 3, 2, 1, 0 shown; not one call per frame";
    std::vector<float> expected{0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(ticks[i], expected[i]) << i;
    EXPECT_EQ(done, 1);
}

TEST_F(TimeCounterTest, AfterALongPauseTicksOnceWithTheCurrentValue) {
    counter->countertype = TimerType::Auto;
    counter->SetRemainSeconds(20);
    // This drops the tick made by starting, so that the count below covers only the pause.
    ticks.clear();
    engine::Clock::Advance(12.5); // the game was in the background
    Frames(1);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_FLOAT_EQ(ticks[0], 1.0f - 8.0f / 20.0f); // 7.48 s left, shown rounded up
    EXPECT_EQ(Shown(), "00:00:08");

    // The jump runs past the end. The seconds from 7 to 1 are skipped, and a single tick for zero
    // goes with the done call.
    engine::Clock::Advance(60);
    Frames(1);
    EXPECT_EQ(ticks.size(), 2u);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Shown(), "00:00");
}

TEST_F(TimeCounterTest, NewEndTimeRestartsTheDisplayEvenWithTheSameSeconds) {
    counter->SetRemainSeconds(10);
    text->SetText("changed elsewhere");
    ticks.clear();
    // The remaining second is 10 as before, so a counter that compared only the number would leave
    // the foreign text in place.
    counter->SetRemainSeconds(10);
    EXPECT_EQ(Shown(), "10");
    EXPECT_EQ(ticks.size(), 1u);

    Seconds(3);
    counter->SetRemainSeconds(30);
    EXPECT_EQ(counter->TotalSeconds(), 30);
    EXPECT_EQ(Shown(), "30");
    // Progress is measured against the new total of 30, so it starts from 0 again.
    EXPECT_FLOAT_EQ(ticks.back(), 0.0f);
}

TEST_F(TimeCounterTest, DoneActionStaysForALaterCountdown) {
    counter->SetRemainSeconds(1);
    Seconds(1.5);
    EXPECT_EQ(done, 1);
    // The action is kept after it has run, so a caller who wants it only once has to clear it.
    ASSERT_TRUE(counter->doneAction);
    counter->SetRemainSeconds(2);
    Seconds(1);
    EXPECT_EQ(done, 1);
    Seconds(1.5);
    EXPECT_EQ(done, 2);
}

TEST_F(TimeCounterTest, DoneActionMayStartTheNextCountdown) {
    int rounds = 0;
    counter->doneAction = [&] {
        // The callback starts a new countdown from inside the old one's end. The counter must not
        // mark itself stopped after the callback returns, or it would stop the new countdown too.
        // The third call starts nothing, which ends the chain after about 3 s.
        if (++rounds < 3) counter->SetRemainSeconds(1);
    };
    counter->SetRemainSeconds(1);
    Seconds(5);
    EXPECT_EQ(rounds, 3);
    EXPECT_FALSE(counter->Running());
}

TEST_F(TimeCounterTest, EndInThePastIsDoneAtOnceWithFullProgress) {
    counter->countertype = TimerType::Auto;
    // Despite its name, the method takes milliseconds on the same scale as NowMilliseconds, so
    // this end lies 5 s in the past.
    counter->SetEndSeconds(TimeCounter::NowMilliseconds() - 5000);
    EXPECT_EQ(counter->TotalSeconds(), 0);
    EXPECT_EQ(Shown(), "00:00");
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_FLOAT_EQ(ticks[0], 1.0f);
    // The total is 0 here, so progress cannot come from a division and has to be given as
    // complete.
    EXPECT_FLOAT_EQ(counter->Progress(), 1.0f);
    EXPECT_EQ(done, 1);
}

TEST_F(TimeCounterTest, MillisecondsRoundUpToTheNextWholeSecond) {
    counter->SetRemainMilSeconds(2001);
    EXPECT_EQ(Shown(), "03");
    EXPECT_EQ(counter->TotalSeconds(), 3);
    // Taking off this millisecond and one frame leaves about 1983 ms, which rounds up to 2.
    engine::Clock::Advance(0.001);
    Frames(1);
    EXPECT_EQ(Shown(), "02");
}

TEST_F(TimeCounterTest, DisabledLabelWaitsAndCatchesUpWhenEnabled) {
    counter->SetRemainSeconds(30);
    counter->SetEnabled(false);
    Seconds(10);
    EXPECT_EQ(Shown(), "30");
    ticks.clear();
    counter->SetEnabled(true);
    // 10 s passed while the counter was off and produced no ticks. Enabling it makes one tick for
    // the current value, not ten.
    EXPECT_EQ(Shown(), "20") << "caught up on enable, before the next frame";
    EXPECT_EQ(ticks.size(), 1u);

    counter->SetEnabled(false);
    Seconds(25);
    // The 20 s ran out while the counter was off, but the done call waits until it is enabled.
    EXPECT_EQ(done, 0);
    counter->SetEnabled(true);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Shown(), "00");
}

TEST_F(TimeCounterTest, StopsShowRemainOrStringAndEndTheCountdown) {
    counter->countertype = TimerType::Auto;
    counter->SetRemainSeconds(50);
    // The given seconds are written in the current form and then stay. Stopping is not finishing,
    // so doneAction is not called.
    counter->StopWithRemian(3725);
    EXPECT_EQ(Shown(), "01:02:05");
    Seconds(60);
    EXPECT_EQ(Shown(), "01:02:05");
    EXPECT_EQ(done, 0);

    counter->SetRemainSeconds(50);
    // The string is written as it is, tags included, without going through the form.
    counter->StopWithString("<color=red>Expired</color>");
    Seconds(60);
    EXPECT_EQ(Shown(), "<color=red>Expired</color>");
    EXPECT_EQ(done, 0);
}

TEST_F(TimeCounterTest, LongCountdownsDoNotWrapOrLoseSeconds) {
    // Past 2,147,483 s the product of seconds and 1000 no longer fits 32 bits.
    counter->SetRemainSeconds(3'000'000);
    EXPECT_EQ(counter->TotalSeconds(), 3'000'000);
    EXPECT_EQ(Shown(), "3000000");
    EXPECT_EQ(done, 0);
    // Single-precision seconds would round this to 1,000,000.
    counter->SetRemainMilSeconds(1'000'000'001);
    // One millisecond past 1,000,000 s rounds up to the next second. Near a million,
    // single-precision values are 0.0625 apart, so the 0.001 would vanish.
    EXPECT_EQ(counter->TotalSeconds(), 1'000'001);
    EXPECT_EQ(Shown(), "1000001");
}

TEST_F(TimeCounterTest, DaylightSavingChangeDoesNotMoveTheCountdown) {
    // 2026-03-29 00:30 UTC; Berlin's clocks jump from 02:00 to 03:00 at 01:00 UTC.
    testsupport::ClockGuard berlin{"Europe/Berlin",
                                   engine::Clock::UnixEpochTicks + 1'774'744'200LL * engine::Clock::TicksPerSecond};
    counter->countertype = TimerType::Auto;
    counter->SetRemainSeconds(7200);
    // After this hour it is 01:30 UTC. Berlin's clock went from 01:30 to 03:30 meanwhile, so a
    // countdown kept in local time would already be at zero instead of having an hour left.
    engine::Clock::Advance(3600);
    Frames(1);
    EXPECT_EQ(Shown(), "01:00:00");
}

TEST_F(TimeCounterTest, TextKindsChooseTheElementWritten) {
    counter->textType = TextType::RichText;
    counter->StopWithString("<color=#ff0000>5</color>");
    EXPECT_EQ(text->ShownText(), "5");
    EXPECT_EQ(counter->RichText(), text);

    // The kind now asks for an element that this object does not have. The counter must not fall
    // back to the UI text, which keeps its earlier string.
    counter->textType = TextType::MeshText;
    counter->StopWithString("mesh");
    EXPECT_EQ(Shown(), "<color=#ff0000>5</color>") << "no text mesh here: nothing is written";

    counter->textType = static_cast<TextType>(7);
    counter->StopWithString("other");
    EXPECT_NE(Shown(), "other");

    // This object has no text component at all, so writing the label has to be skipped without
    // stopping the count.
    auto* bare = world.engine->GetScene().CreateObject("bare")->AddComponent<TimeCounter>();
    bare->SetRemainSeconds(2);
    Seconds(3);
    EXPECT_FALSE(bare->Running()) << "a label without a text still counts down";
}

TEST_F(TimeCounterTest, AMeshTextKindWritesTheSceneTextOfItsObject) {
    auto* mesh = counter->GetGameObject()->AddComponent<KestinCommon::MeshText>();
    counter->textType = TextType::MeshText;
    counter->SetRemainSeconds(5);
    EXPECT_EQ(counter->MeshText(), mesh);
    EXPECT_EQ(mesh->GetText(), "05");
    EXPECT_EQ(Shown(), "") << "the UI text is left alone";
}

TEST_F(TimeCounterTest, BadFormatIsLoggedAndShowsTheSeconds) {
    counter->countertype = TimerType::HOUR;
    // The hour form supplies one value, 7205 / 3600 = 2, but this format asks for a second one.
    // The counter then shows the plain seconds and names the format in the warning.
    counter->format = "{0:D2}:{1:D2}";
    counter->SetRemainSeconds(7205);
    EXPECT_EQ(Shown(), "7205");
    EXPECT_TRUE(world.Logged("{0:D2}:{1:D2}", engine::LogKind::Warning));
}

TEST_F(TimeCounterTest, DestroyingTheLabelReleasesItsCallbacks) {
    auto owner = std::make_shared<int>(0);
    counter->doneAction = [owner] {};
    counter->tickAction = [owner](float) {};
    counter->SetRemainSeconds(30);
    // The three owners are the local pointer and the copies held by the two callbacks.
    ASSERT_EQ(owner.use_count(), 3);
    world.engine->GetScene().Destroy(label);
    // Destruction is complete once this frame has run, and the callbacks go with the component.
    // The fixture's label, text and counter pointers must not be used after it.
    Frames(1);
    EXPECT_EQ(owner.use_count(), 1);
}

TEST_F(TimeCounterTest, TemplatesSetTheFormByName) {
    engine::ComponentRegistry registry;
    // Both sets of types must be registered before the template is instantiated: this one supplies
    // Text, the next one TimeCounter.
    engine::RegisterUiComponents(registry);
    RegisterCountdownAndTabComponents(registry);
    auto asset = engine::TemplateAsset::FromJson(nlohmann::ordered_json::parse(R"({
      "name": "Countdown",
      "components": [{"type": "Text"},
                     {"type": "TimeCounter", "textType": "UIText", "countertype": "HMSECOND",
                      "format": "{0}h {1:D2}m {2:D2}s"}]})"),
                                                 "templates/Countdown.json");
    auto* made = engine::Instantiate(*asset, world.engine->GetScene(), nullptr, registry, world.engine->Assets());
    auto* made_counter = made->GetComponent<TimeCounter>();
    ASSERT_NE(made_counter, nullptr);
    made_counter->SetRemainSeconds(3725);
    auto* made_text = made->GetComponent<engine::Text>();
    ASSERT_NE(made_text, nullptr);
    // {0} is written without padding and the D2 parts with two digits, so 1, 2 and 5 become "1h
    // 02m 05s".
    EXPECT_EQ(made_text->GetText(), "1h 02m 05s");
}

} // namespace
