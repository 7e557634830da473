/*
 * Pins down the small helpers of CommonUtils, mostly with tables of inputs and expected results
 * that a loop runs through under SCOPED_TRACE, so a failure names its row. The MD5 tests hash the
 * same data from memory and from a file and compare both with published digests or with the
 * system's md5sum. The enum helpers are driven by a test enum whose name list is defined here, and
 * the callback tests change the variable that holds the callback while it is running.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/json/EnumNames.h"
#include "game/common/utils/CommonUtils.h"
#include "support/TestWorld.h"

using KestinCommon::CommonUtils;

// Listed out of value order, with an alias: loops follow the list and see
// each value once.
enum class CommonUtilsSeason { Spring = 3, Summer = 1, Autumn = 2 };

// Gives the enum helpers the names and order of this test enum. The specialisation has to stand
// before its first use, and outside the unnamed namespace, because that does not enclose engine.
template <>
struct engine::EnumNames<CommonUtilsSeason> {
    // Four entries but three distinct values: Midsummer shares the value 1 with Summer. The loop
    // test expects a count of 3 and the name Summer, the first entry with that value.
    static constexpr std::array<std::pair<std::string_view, CommonUtilsSeason>, 4> entries{{
        {"Spring", CommonUtilsSeason::Spring},
        {"Summer", CommonUtilsSeason::Summer},
        {"Midsummer", CommonUtilsSeason::Summer},
        {"Autumn", CommonUtilsSeason::Autumn},
    }};
};

namespace {

// Copies through iterators, so NUL bytes inside the text are kept.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// What the system's md5sum says of a file.
std::string Md5sumOf(const std::string& path) {
    std::string command = "md5sum '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    // This text is not 32 characters long, so the caller's length check stops the test and prints
    // it.
    if (!pipe) return "no md5sum";
    char line[512] = {};
    std::string out = std::fgets(line, sizeof line, pipe) ? line : "";
    ::pclose(pipe);
    // md5sum prints the digest, blanks and the file name; only the part before the first space is
    // kept. With no output the result is empty.
    return out.substr(0, out.find(' '));
}

TEST(CommonUtilsComputeHash, GivesTheDigestsOfTheRfc1321TestSuite) {
    // The longer messages cross the edges of MD5's 64-byte blocks: 62 bytes leave too little room
    // for the padding and length in the same block, and 80 bytes fill one block and part of
    // another.
    const std::pair<std::string, std::string> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    testsupport::TempDir dir;
    for (const auto& [message, digest] : suite) {
        SCOPED_TRACE('"' + message + '"');
        EXPECT_EQ(CommonUtils::ComputeHash(Bytes(message)), digest);
        // The same bytes in a file.
        dir.Write("message", message);
        EXPECT_EQ(CommonUtils::ComputeHash(dir.File("message")), digest);
    }
}

TEST(CommonUtilsComputeHash, AgreesWithMd5sumOnARealFileReadInManyPieces) {
    testsupport::TempDir dir;
    // Every byte value, NULs among them, over several read buffers.
    std::string content;
    // The largest product, 300,000 times 7919, is about 2.38 billion and fits in 32 unsigned bits.
    // The cast keeps the low byte: i = 1 gives 7919 >> 3 = 989, stored as 221. The length leaves
    // 33 bytes after the last full 64-byte block, so the end is a partial block.
    for (std::uint32_t i = 0; i < 300'001; ++i) content += static_cast<char>((i * 7919u) >> 3);
    dir.Write("big.bin", content);
    const std::string expected = Md5sumOf(dir.File("big.bin"));
    ASSERT_EQ(expected.size(), 32u) << expected;
    EXPECT_EQ(CommonUtils::ComputeHash(dir.File("big.bin")), expected);
    EXPECT_EQ(CommonUtils::ComputeHash(Bytes(content)), expected);
}

TEST(CommonUtilsComputeHash, IsEmptyWhereThereIsNoFile) {
    testsupport::TempDir dir;
    EXPECT_EQ(CommonUtils::ComputeHash(dir.File("missing.bin")), "");
    EXPECT_EQ(CommonUtils::ComputeHash(dir.File("missing/below.bin")), "");
    // On Linux a folder can be opened for reading and fails only at the read, so a successful open
    // is not enough to go on hashing.
    EXPECT_EQ(CommonUtils::ComputeHash(dir.path.string()), "") << "a folder is not a file";
    // A std::string selects the path overload; an empty byte vector gives the digest of no data
    // instead.
    EXPECT_EQ(CommonUtils::ComputeHash(std::string()), "");
    // A std::string cannot be built from a null pointer, so null has to be caught before such a
    // conversion.
    const char* null = nullptr;
    EXPECT_EQ(CommonUtils::ComputeHash(null), "");
}

TEST(CommonUtils, BlankTextsAreOnlySpacesAndCarriageReturns) {
    struct Case {
        const char* text;
        bool empty, allSpace;
    } cases[] = {
        {nullptr, true, true}, {"", true, true},     {" ", false, true},    {" \r \r", false, true},
        {"\t", false, false},  {"\n", false, false}, {" a ", false, false}, {"\xC2\xA0", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? '"' + std::string(c.text) + '"' : "null");
        EXPECT_EQ(CommonUtils::IsNullOrEmpty(c.text), c.empty);
        EXPECT_EQ(CommonUtils::IsNullOrAllSpace(c.text), c.allSpace);
        if (c.text) {
            EXPECT_EQ(CommonUtils::IsNullOrAllSpace(std::string(c.text)), c.allSpace);
        }
    }
}

TEST(CommonUtils, NearnessIsStrictlyWithinTheTolerance) {
    EXPECT_FLOAT_EQ(CommonUtils::ToleranceFloat, 0.001f);
    EXPECT_TRUE(CommonUtils::IsNearZero(0.0009f));
    EXPECT_TRUE(CommonUtils::IsNearZero(-0.0009f));
    EXPECT_FALSE(CommonUtils::IsNearZero(0.0011f));
    EXPECT_FALSE(CommonUtils::IsNearZero(0.5f, 0.5f)) << "the bound itself is not near";
    EXPECT_TRUE(CommonUtils::IsNearZero(0.4f, 0.5f));
    EXPECT_TRUE(CommonUtils::IsNear(10.0f, 10.0005f));
    EXPECT_FALSE(CommonUtils::IsNear(10.0f, 10.01f));
    EXPECT_TRUE(CommonUtils::IsNear(10.0f, 10.01f, 0.1f));
    // An ordered comparison with NaN is false, so the helper has to ask whether the distance is
    // below the tolerance, not whether it fails to reach it.
    EXPECT_FALSE(CommonUtils::IsNear(1.0f, std::nanf("")));
}

TEST(CommonUtils, RoundStepGoesToTheNearestMultipleWithHalvesToEven) {
    // The result is t / step rounded to a whole number, times step: 7 by 5 is 1.4 steps, so 1 and
    // then 5; 7 by -5 is -1.4 steps, so -1 and again 5. Rounding halves away from zero would turn
    // 12.5 by 5 into 15.
    struct Case {
        float t, step, rounded;
    } cases[] = {
        {7.0f, 5.0f, 5.0f},
        {8.0f, 5.0f, 10.0f},
        {0.26f, 0.25f, 0.25f},
        {-7.0f, 5.0f, -5.0f},
        // Halves: 2.5 steps go to 2, 3.5 to 4.
        {12.5f, 5.0f, 10.0f},
        {17.5f, 5.0f, 20.0f},
        {-12.5f, 5.0f, -10.0f},
        {0.5f, 1.0f, 0.0f},
        {1.5f, 1.0f, 2.0f},
        {7.0f, -5.0f, 5.0f},
        // No step: the value as it is, not a division by zero.
        {3.3f, 0.0f, 3.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.t) + " by " + std::to_string(c.step));
        EXPECT_FLOAT_EQ(CommonUtils::RoundStep(c.t, c.step), c.rounded);
    }
}

TEST(CommonUtils, SafeInvokeOneshotRunsTheCallbackOnceEvenWhenItComesBack) {
    std::function<void(int)> action;
    CommonUtils::SafeInvokeOneshot(action, 1); // nothing set: nothing happens

    std::vector<int> seen;
    // The lambda captures action itself by reference, so its inner call sees the variable as
    // SafeInvokeOneshot left it. Were it still set, 101 would follow 1 in seen.
    action = [&](int value) {
        seen.push_back(value);
        // Reached again from inside: the variable is already clear.
        CommonUtils::SafeInvokeOneshot(action, value + 100);
    };
    CommonUtils::SafeInvokeOneshot(action, 1);
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_FALSE(action);

    // A callback that sets a new one keeps the new one.
    std::function<void()> chain;
    int calls = 0;
    // The running closure replaces chain from inside, so it must no longer live in chain while it
    // runs. Clearing chain after the call instead of before would lose the new callback. The two
    // calls add 1 and then 10, hence 11.
    chain = [&] {
        ++calls;
        chain = [&] { calls += 10; };
    };
    CommonUtils::SafeInvokeOneshot(chain);
    ASSERT_TRUE(chain);
    CommonUtils::SafeInvokeOneshot(chain);
    EXPECT_EQ(calls, 11);
    EXPECT_FALSE(chain);
}

TEST(CommonUtils, LoopsRunTheirCountAndEveryEnumValueInListOrder) {
    int calls = 0;
    CommonUtils::Loop([&] { ++calls; }, 3);
    CommonUtils::Loop([&] { ++calls; }, 0);
    CommonUtils::Loop([&] { ++calls; }, -2);
    EXPECT_EQ(calls, 3);

    std::vector<CommonUtilsSeason> values;
    CommonUtils::LoopEnum<CommonUtilsSeason>([&](CommonUtilsSeason s) { values.push_back(s); });
    const std::vector<CommonUtilsSeason> listed{CommonUtilsSeason::Spring, CommonUtilsSeason::Summer,
                                                CommonUtilsSeason::Autumn};
    EXPECT_EQ(values, listed);

    std::vector<std::string> indexed;
    // LoopEnum also takes a callback with index and count. The count is of distinct values, so it
    // is 3 and not the 4 listed names.
    CommonUtils::LoopEnum<CommonUtilsSeason>([&](CommonUtilsSeason s, int index, int count) {
        indexed.push_back(std::string(engine::EnumToName(s)) + " " + std::to_string(index) + "/" +
                          std::to_string(count));
    });
    EXPECT_EQ(indexed, (std::vector<std::string>{"Spring 0/3", "Summer 1/3", "Autumn 2/3"}));

    auto map = CommonUtils::InitEnumDictionary<CommonUtilsSeason, std::vector<int>>();
    ASSERT_EQ(map.size(), 3u);
    for (CommonUtilsSeason s : listed) EXPECT_TRUE(map.at(s).empty());
    map[CommonUtilsSeason::Spring].push_back(1);
    EXPECT_TRUE(map[CommonUtilsSeason::Autumn].empty()) << "each key has a value of its own";
}

TEST(CommonUtils, DuplicatedItemsAreEveryOccurrenceGroupedByFirstAppearance) {
    // In {1, 2, 1, 3, 2, 1} the 1 occurs three times and the 2 twice, while the single 3 drops
    // out. {5, 4, 4, 5} shows that the groups are not sorted by value.
    struct Case {
        std::vector<int> list, duplicated;
    } cases[] = {
        {{}, {}},         {{1, 2, 3}, {}}, {{1, 2, 1, 3, 2, 1}, {1, 1, 1, 2, 2}}, {{5, 4, 4, 5}, {5, 5, 4, 4}},
        {{7, 7}, {7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.list));
        EXPECT_EQ(CommonUtils::GetDuplicatedItems(c.list), c.duplicated);
    }

    // By a key: the whole elements come back.
    struct Item {
        std::string name;
        int group;
        bool operator==(const Item&) const = default;
    };
    // Groups 1 and 2 have several members and come back in list order; d is alone in group 3 and
    // is dropped.
    const std::vector<Item> items{{"a", 1}, {"b", 2}, {"c", 1}, {"d", 3}, {"e", 2}, {"f", 1}};
    const std::vector<Item> sameGroup{{"a", 1}, {"c", 1}, {"f", 1}, {"b", 2}, {"e", 2}};
    EXPECT_EQ(CommonUtils::GetDuplicatedItems(items, [](const Item& i) { return i.group; }), sameGroup);
}

TEST(CommonUtils, TakeLastKeepsOrTurnsTheTail) {
    // A count above the size takes the whole list, and one of zero or less takes nothing. With
    // keepOrder false the tail comes out last element first.
    struct Case {
        std::vector<int> source;
        int count;
        bool keepOrder;
        std::vector<int> taken;
    } cases[] = {
        {{1, 2, 3}, 2, true, {2, 3}},
        {{1, 2, 3}, 2, false, {3, 2}},
        {{1, 2, 3}, 5, true, {1, 2, 3}},
        {{1, 2, 3}, 5, false, {3, 2, 1}},
        {{1, 2, 3}, 0, true, {}},
        {{1, 2, 3}, -1, true, {}},
        {{}, 3, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.source) + " count " + std::to_string(c.count) +
                     (c.keepOrder ? "" : " last first"));
        EXPECT_EQ(CommonUtils::TakeLast(c.source, c.count, c.keepOrder), c.taken);
    }
}

TEST(CommonUtils, ToTextDecodesUtf8AndMarksBrokenSequences) {
    // U+FFFD encoded in UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    // How many marks appear depends on where a sequence breaks. E2 82 is a good start cut off, so
    // it gets one mark. C0 can never start a character, and ED may not be followed by A0 nor F4 by
    // 90, so there the lead byte gets a mark alone and each stray byte after it one more: ED A0 80
    // gives three.
    struct Case {
        const char* name;
        std::string bytes, text;
    } cases[] = {
        {"nothing", "", ""},
        {"ascii", "tree", "tree"},
        {"two, three and four byte forms", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\xB3",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\xB3"},
        {"a NUL inside", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"a lone continuation byte", "a\x80z", "a" + replacement + "z"},
        {"cut short at the end", "ok\xE2\x82", "ok" + replacement},
        {"an overlong slash", "\xC0\xAF", replacement + replacement},
        {"a surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"past U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommonUtils::ToText(Bytes(c.bytes)), c.text);
    }
}

TEST(CommonUtils, PercentByIndexRunsFromTheFirstToTheLastElement) {
    // The result is index / (count - 1), so index 1 of five gives 1 / 4 = 0.25. The elements are
    // all equal, so it cannot depend on them.
    const std::vector<int> five{0, 0, 0, 0, 0};
    EXPECT_FLOAT_EQ(CommonUtils::PercentByIndex(five, 0), 0.0f);
    EXPECT_FLOAT_EQ(CommonUtils::PercentByIndex(five, 1), 0.25f);
    EXPECT_FLOAT_EQ(CommonUtils::PercentByIndex(five, 4), 1.0f);
    // One element or none: no division by zero.
    EXPECT_FLOAT_EQ(CommonUtils::PercentByIndex(std::vector<int>{9}, 0), 0.0f);
    EXPECT_FLOAT_EQ(CommonUtils::PercentByIndex(std::vector<int>{}, 3), 0.0f);
    const std::map<int, int> two{{1, 1}, {2, 2}};
    EXPECT_FLOAT_EQ(CommonUtils::PercentByIndex(two, 1), 1.0f);
}

} // namespace
