/*
 * Checks how tagged text is split into coloured runs, how tags are stripped, how colour values are
 * parsed, and how the estimating measurer wraps and sizes text. Two parameterised tests walk
 * tables of inputs with expected results, and plain tests cover the rest. Cases share nothing but
 * a few colour constants, and no UI world is needed.
 */
#include <gtest/gtest.h>

#include "engine/ui/RichText.h"
#include "engine/ui/TextMeasure.h"

using engine::Color;
using engine::TextRun;

namespace {

constexpr Color white = Color::White();
constexpr Color red{1, 0, 0, 1};
constexpr Color green{0, 128.0f / 255, 0, 1};

struct RunsCase {
    // Becomes the suffix of the generated test name, so each must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    const char* text;
    std::vector<TextRun> runs;
};

class RichTextRunsTest : public ::testing::TestWithParam<RunsCase> {};

TEST_P(RichTextRunsTest, SplitsIntoColouredRuns) {
    auto runs = engine::ParseRichText(GetParam().text, white);
    // Stops here on a mismatch, since the loop indexes both lists by the same count.
    ASSERT_EQ(runs.size(), GetParam().runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].text, GetParam().runs[i].text) << i;
        EXPECT_EQ(runs[i].color, GetParam().runs[i].color) << i;
    }
}

// A closing tag returns to the enclosing colour, which is why c in Nested is red again. A stray
// one is dropped and its neighbours join into one run, while an unknown colour leaves its opening
// tag as text but still loses the closing one.
INSTANTIATE_TEST_SUITE_P(
    Texts, RichTextRunsTest,
    ::testing::Values(RunsCase{"Plain", "Energy.120", {{"Energy.120", white}}}, RunsCase{"Empty", "", {}},
                      RunsCase{"Hex", "a<color=#FF0000>b</color>c", {{"a", white}, {"b", red}, {"c", white}}},
                      RunsCase{"HexWithAlpha", "<color=#00ff0080>x</color>", {{"x", {0, 1, 0, 128.0f / 255}}}},
                      RunsCase{"ShortHex", "<color=#f00>x</color>", {{"x", red}}},
                      RunsCase{"Named", "<color=red>x</color><color=GREEN>y</color>", {{"x", red}, {"y", green}}},
                      RunsCase{"Quoted", "<color=\"red\">x</color>", {{"x", red}}},
                      RunsCase{"Nested",
                               "<color=red>a<color=green>b</color>c</color>d",
                               {{"a", red}, {"b", green}, {"c", red}, {"d", white}}},
                      RunsCase{"Unclosed", "a<color=red>b", {{"a", white}, {"b", red}}},
                      RunsCase{"StrayClose", "a</color>b", {{"ab", white}}},
                      RunsCase{"UnknownColourIsText", "<color=blurple>x</color>", {{"<color=blurple>x", white}}},
                      RunsCase{"OtherAnglesAreText", "1 < 2 > 0 <3", {{"1 < 2 > 0 <3", white}}},
                      RunsCase{"StyleTagsDropped", "<b>big</b> <size=40>deal</size>", {{"big deal", white}}},
                      RunsCase{"EmptyTaggedRunDropped", "a<color=red></color>b", {{"ab", white}}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(RichTextTest, TaggedRunsFadeWithTheBaseColour) {
    auto runs = engine::ParseRichText("a<color=#ff000080>b</color>", {0.2f, 0.2f, 0.2f, 0.5f});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].color, (Color{0.2f, 0.2f, 0.2f, 0.5f}));
    // The tag's colour replaces the base colour, but the alphas multiply: 0.5 * 128 / 255 is about
    // 0.25.
    EXPECT_EQ(runs[1].color, (Color{1, 0, 0, 0.5f * 128.0f / 255}));
}

TEST(RichTextTest, StripKeepsWhatIsShown) {
    EXPECT_EQ(engine::StripRichText("Spin for <color=#ffcc00>$0.50</color><b>!</b>"), "Spin for $0.50!");
    EXPECT_EQ(engine::StripRichText("<color=nope>x"), "<color=nope>x");
}

TEST(RichTextTest, ColourValues) {
    EXPECT_EQ(engine::ParseColorValue("#11223344"),
              (Color{0x11 / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 0x44 / 255.0f}));
    // Five digits is not an accepted length, and G is not a hex digit.
    EXPECT_FALSE(engine::ParseColorValue("#12345"));
    EXPECT_FALSE(engine::ParseColorValue("#GG0000"));
    EXPECT_FALSE(engine::ParseColorValue(""));
}

struct MeasureCase {
    const char* text;
    // Counted in characters and scaled by the test; 0 turns wrapping off.
    float wrapWidth;
    int lines;
    int widestChars;
};

class EstimateMeasureTest : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(EstimateMeasureTest, WrapsAtSpacesByCharacterCount) {
    engine::EstimateTextMeasurer m;
    // Widths below count characters of 0.55 × the font size.
    float advance = engine::EstimateTextMeasurer::charWidth * 20;
    engine::Vec2 size = m.Measure(GetParam().text, 20, GetParam().wrapWidth * advance);
    EXPECT_FLOAT_EQ(size.y, GetParam().lines * engine::EstimateTextMeasurer::lineHeight * 20);
    EXPECT_FLOAT_EQ(size.x, GetParam().widestChars * advance);
}

// At 8 the first line is cut back to hello and the space at the break is not counted, so the
// widest line is 5 and not 6. At 4, ten letters split into 4 + 4 + 2. Empty text has no lines and
// so no height.
INSTANTIATE_TEST_SUITE_P(Texts, EstimateMeasureTest,
                         ::testing::Values(MeasureCase{"hello world", 0, 1, 11},  // no wrap
                                           MeasureCase{"hello world", 11, 1, 11}, // fits exactly
                                           MeasureCase{"hello world", 8, 2, 5},   // breaks at the space
                                           MeasureCase{"abcdefghij", 4, 3, 4},    // a long word breaks anywhere
                                           MeasureCase{"a\nbb\n\nccc", 0, 4, 3},  // explicit lines, one empty
                                           MeasureCase{"héllo wörld", 6, 2, 5},   // characters, not bytes
                                           MeasureCase{"", 5, 0, 0}));

} // namespace
