/*
 * Checks text helpers: byte sizes with unit suffixes, strict integer parsing, repetition, finding
 * a number inside text, colour markup, tails of UTF-8 strings and the plain text of values. Two of
 * the groups are parameterised, each with a case struct, a PrintTo overload for readable failures
 * and one table of inputs. The helpers build on one another, as ToSizeSuffix accepts many types by
 * way of their text and treats what is not a whole 64-bit number as zero. Results are compared
 * exactly, down to trailing zeros.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/json/EnumNames.h"
#include "game/common/utils/StringUtils.h"

using KestinCommon::StringUtils;

// Unnamed is absent from the name table below on purpose of the last ToText check, which needs a
// value without a name.
enum class StringUtilsShade { Light = 1, Dark = 2, Unnamed = 7 };

// The specialisation has to appear before the first use of EnumNames for this enum, and at
// namespace scope, so it stands ahead of the tests.
template <>
struct engine::EnumNames<StringUtilsShade> {
    static constexpr std::array<std::pair<std::string_view, StringUtilsShade>, 2> entries{
        {{"Light", StringUtilsShade::Light}, {"Dark", StringUtilsShade::Dark}}};
};

namespace {

struct SizeCase {
    std::int64_t bytes;
    int places;
    const char* text;
};

// GoogleTest finds this overload through argument-dependent lookup, so it must live in the same
// namespace as SizeCase. Without it a failing case would print as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.bytes << " with " << c.places << " -> " << c.text; }

class ToSizeSuffixCases : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ToSizeSuffixCases, StepsBy1024) {
    EXPECT_EQ(StringUtils::ToSizeSuffix(GetParam().bytes, GetParam().places), GetParam().text);
}

// Each step divides by 1024, but the unit already moves up when the shown number would reach 1000.
// So 999 stays in bytes, while 1000 becomes 1000/1024 = 0.98, shown as "1.0 KB". 1,000,000 gives
// 976.5625 KB, which is 976.6, 976.56 or 976.563 depending on places. 1,022,976 is exactly 999 *
// 1024 and stays in KB. The largest value is just under 2^63 = 8 * 2^60, hence "8.0 EB".
INSTANTIATE_TEST_SUITE_P(
    Sizes, ToSizeSuffixCases,
    ::testing::Values(SizeCase{0, 1, "0.0 bytes"}, SizeCase{999, 1, "999.0 bytes"}, SizeCase{1000, 1, "1.0 KB"},
                      SizeCase{1536, 1, "1.5 KB"}, SizeCase{1'000'000, 1, "976.6 KB"},
                      // 999.999 KB rounds to one thousand before the test, so it moves up.
                      SizeCase{1'023'999, 1, "1.0 MB"}, SizeCase{1'048'576, 1, "1.0 MB"}, SizeCase{-2048, 2, "-2.0 KB"},
                      SizeCase{999, 0, "999 bytes"}, SizeCase{1023, 0, "1 KB"},
                      // 1.5 KB: the shown digits round half away from zero.
                      SizeCase{1536, 0, "2 KB"}, SizeCase{1'000'000, 3, "976.563 KB"},
                      SizeCase{1'000'000, 2, "976.56 KB"}, SizeCase{1'022'976, 1, "999.0 KB"},
                      SizeCase{1'099'511'627'776, 1, "1.0 TB"}, SizeCase{1'125'899'906'842'624, 2, "1.00 PB"},
                      SizeCase{std::numeric_limits<std::int64_t>::max(), 1, "8.0 EB"},
                      // Its magnitude does not fit the signed type; it must not loop or overflow.
                      SizeCase{std::numeric_limits<std::int64_t>::min(), 3, "-8.0 EB"}, SizeCase{-1, 4, "-1.0 bytes"}));

TEST(StringUtilsToSizeSuffix, ReadsTheValueThroughItsText) {
    // Text is trimmed and may carry a plus sign. A double such as 2048.0 has the text "2048" and
    // therefore counts as a whole number.
    EXPECT_EQ(StringUtils::ToSizeSuffix(std::string("2048"), 1), "2.0 KB");
    EXPECT_EQ(StringUtils::ToSizeSuffix(" +2048 ", 1), "2.0 KB");
    EXPECT_EQ(StringUtils::ToSizeSuffix(2048.0, 1), "2.0 KB");
    EXPECT_EQ(StringUtils::ToSizeSuffix(1024u, 0), "1 KB");
    // Not a whole number: counts as zero.
    EXPECT_EQ(StringUtils::ToSizeSuffix("1.5", 1), "0.0 bytes");
    EXPECT_EQ(StringUtils::ToSizeSuffix(1.5, 1), "0.0 bytes");
    EXPECT_EQ(StringUtils::ToSizeSuffix("abc", 1), "0.0 bytes");
    EXPECT_EQ(StringUtils::ToSizeSuffix("", 1), "0.0 bytes");
    // This is one more than the largest signed 64-bit value. It is treated as unreadable, giving
    // zero, and not clamped; the unsigned maximum and 1e20 below are out of range in the same way.
    EXPECT_EQ(StringUtils::ToSizeSuffix("9223372036854775808", 1), "0.0 bytes");
    EXPECT_EQ(StringUtils::ToSizeSuffix(std::numeric_limits<std::uint64_t>::max(), 1), "0.0 bytes");
    EXPECT_EQ(StringUtils::ToSizeSuffix(1e20, 1), "0.0 bytes");
    // A null pointer is read as empty text, so it also ends up as zero instead of being
    // dereferenced.
    EXPECT_EQ(StringUtils::ToSizeSuffix(static_cast<const char*>(nullptr), 1), "0.0 bytes");
}

TEST(StringUtilsToSizeSuffix, NegativeSizesAlwaysShowOneDecimal) {
    // For a negative size the places argument does not change the output: 0 still shows -1.5 and 3
    // still shows -976.6.
    EXPECT_EQ(StringUtils::ToSizeSuffix(-1536, 0), "-1.5 KB");
    EXPECT_EQ(StringUtils::ToSizeSuffix(-1'000'000, 3), "-976.6 KB");
    EXPECT_EQ(StringUtils::ToSizeSuffix("-2048", 2), "-2.0 KB");
}

TEST(StringUtilsToSizeSuffix, RejectsImpossibleDecimalPlaces) {
    // Places may run from 0 to 28; the values just outside both ends throw, whatever the size is.
    EXPECT_THROW(StringUtils::ToSizeSuffix(1, -1), std::out_of_range);
    EXPECT_THROW(StringUtils::ToSizeSuffix(1, 29), std::out_of_range);
    EXPECT_EQ(StringUtils::ToSizeSuffix(1536, 28), "1.5000000000000000000000000000 KB");
}

TEST(StringUtilsReadInt64, AcceptsOnlyWholeNumbersInRange) {
    EXPECT_EQ(StringUtils::ReadInt64("42"), 42);
    EXPECT_EQ(StringUtils::ReadInt64("\t-42\n"), -42);
    // The magnitude of the smallest value is one larger than the largest positive value, so
    // reading the digits as a positive number and then negating would overflow.
    EXPECT_EQ(StringUtils::ReadInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(StringUtils::ReadInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    // White space is accepted around the number but not inside it. A lone sign, a second sign,
    // hex, exponents, separators and trailing letters all make the whole text unreadable; no
    // leading part is returned.
    for (const char* bad : {"", "-", "+", "1 2", "0x10", "1e3", "12a", "9223372036854775808", "--1", "1,000"}) {
        EXPECT_FALSE(StringUtils::ReadInt64(bad).has_value()) << bad;
    }
}

TEST(StringUtilsToRepeatStr, RepeatsOrGivesNothing) {
    EXPECT_EQ(StringUtils::ToRepeatStr("ab", 3), "ababab");
    EXPECT_EQ(StringUtils::ToRepeatStr("ab", 1), "ab");
    // Zero and negative counts give an empty string and do not throw.
    EXPECT_EQ(StringUtils::ToRepeatStr("ab", 0), "");
    EXPECT_EQ(StringUtils::ToRepeatStr("ab", -2), "");
    EXPECT_EQ(StringUtils::ToRepeatStr("", 5), "");
}

struct FloatCase {
    const char* content;
    float value;
};

void PrintTo(const FloatCase& c, std::ostream* out) { *out << '"' << c.content << '"'; }

class FindFloatCases : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FindFloatCases, ReadsTheFirstDecimalNumber) {
    // Exact equality is fine here, as the parsed text and the literal both round to the same
    // nearest float.
    EXPECT_EQ(StringUtils::FindFloat(GetParam().content), GetParam().value);
}

// The match is a run of digits with an optional fraction, and the first one wins: "3.2.1" stops at
// 3.2 and the later 415.0 is ignored. A minus sign is not part of it, so "-4.5" gives 4.5. A dot
// needs a digit before it, so ".5 later" matches just the 5. When the first match is too large for
// a float the result is 0, with no second try at the 2 that follows.
INSTANTIATE_TEST_SUITE_P(Texts, FindFloatCases,
                         ::testing::Values(FloatCase{"OpenGL ES 3.2 V@415.0 (GIT@663be55)", 3.2f},
                                           FloatCase{"no digits here", 0.0f}, FloatCase{"", 0.0f},
                                           FloatCase{"v12", 12.0f}, FloatCase{"3.2.1", 3.2f},
                                           FloatCase{"OpenGL ES 3.10", 3.1f}, FloatCase{"abc 10.25xyz 7", 10.25f},
                                           FloatCase{"ends 1.", 1.0f}, FloatCase{".5 later", 5.0f},
                                           FloatCase{"-4.5", 4.5f}, FloatCase{"007.50", 7.5f},
                                           // Past the float range the match cannot be read.
                                           FloatCase{"1000000000000000000000000000000000000000000 and 2", 0.0f}));

TEST(StringUtilsColored, WrapsInColourMarkup) {
    // The colour is put into the tag as given, so names and hex codes both work, and empty content
    // still gets its pair of tags.
    EXPECT_EQ(StringUtils::Colored("hi", "red"), "<color=red>hi</color>");
    EXPECT_EQ(StringUtils::Colored("", "#FF0000"), "<color=#FF0000></color>");
}

TEST(StringUtilsLastStr, TakesWholeCharactersFromTheEnd) {
    // Asking for more characters than there are gives the whole text, while zero or less gives
    // none.
    EXPECT_EQ(StringUtils::LastStr("abc", 5), "abc");
    EXPECT_EQ(StringUtils::LastStr("abcdef", 2), "ef");
    EXPECT_EQ(StringUtils::LastStr("abc", 3), "abc");
    EXPECT_EQ(StringUtils::LastStr("abc", 0), "");
    EXPECT_EQ(StringUtils::LastStr("abc", -1), "");
    EXPECT_EQ(StringUtils::LastStr("", 2), "");
    // Multi-byte characters are never split.
    EXPECT_EQ(StringUtils::LastStr("mañana", 4), "ñana");
    // In UTF-8 this letter takes two bytes, so counting bytes would return its second half, which
    // is invalid text.
    EXPECT_EQ(StringUtils::LastStr("añ", 1), "ñ");
    // One character may take four bytes, all of which must come back for a count of 1.
    EXPECT_EQ(StringUtils::LastStr("x\xF0\x9F\x8C\xB3", 1), "\xF0\x9F\x8C\xB3");
}

TEST(StringUtilsToText, GivesEachKindOfValueItsPlainText) {
    EXPECT_EQ(StringUtils::ToText(true), "True");
    EXPECT_EQ(StringUtils::ToText(false), "False");
    EXPECT_EQ(StringUtils::ToText(42), "42");
    EXPECT_EQ(StringUtils::ToText(-7LL), "-7");
    // The sum is 0.30000000000000004 at full precision, so doubles are shown with fewer digits
    // than that.
    EXPECT_EQ(StringUtils::ToText(0.1 + 0.2), "0.3");
    // Widened to double, 3.2f is about 3.20000005; the text must be rounded to float precision to
    // hide that.
    EXPECT_EQ(StringUtils::ToText(3.2f), "3.2");
    // A char is a letter here, not its numeric code 120.
    EXPECT_EQ(StringUtils::ToText('x'), "x");
    EXPECT_EQ(StringUtils::ToText("text"), "text");
    EXPECT_EQ(StringUtils::ToText(std::string_view("view")), "view");
    EXPECT_EQ(StringUtils::ToText(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(StringUtils::ToText(StringUtilsShade::Dark), "Dark");
    // A value without an entry in the name table falls back to its underlying number.
    EXPECT_EQ(StringUtils::ToText(StringUtilsShade::Unnamed), "7");
}

} // namespace
