/*
 * Checks the builder that turns name and value pairs into "name = value" lines joined by line
 * feeds. Each test chains And calls on a first pair and compares the finished text exactly,
 * through ToString, an implicit string conversion or a stream.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/common/utils/PropertyStr.h"

using KestinCommon::PropertyStr;

namespace {

TEST(PropertyStr, OneLinePerPropertyWithoutATrailingLineFeed) {
    // Values pass through a text conversion: true becomes "True", and 0.1 + 0.2, which is not
    // exactly 0.3 as a double, still shows as 0.3.
    PropertyStr summary = PropertyStr("deviceModel", "Desk 3")
                              .And("processorCount", 8)
                              .And("systemMemorySize", 16'384)
                              .And("supportsImageEffects", true)
                              .And("PerformanceScore", 0.1 + 0.2);
    EXPECT_EQ(summary.ToString(),
              "deviceModel = Desk 3\nprocessorCount = 8\nsystemMemorySize = 16384\nsupportsImageEffects = True\n"
              "PerformanceScore = 0.3");
}

TEST(PropertyStr, AndLeavesTheReceiverUnchanged) {
    const PropertyStr first("a", 1);
    // Both calls start from the same first, so an And that appended in place would leak b into
    // branch.
    PropertyStr second = first.And("b", 2);
    PropertyStr branch = first.And("c", 3);
    EXPECT_EQ(first.ToString(), "a = 1");
    EXPECT_EQ(second.ToString(), "a = 1\nb = 2");
    EXPECT_EQ(branch.ToString(), "a = 1\nc = 3");
}

TEST(PropertyStr, ConvertsToTextWhereverTextIsExpected) {
    PropertyStr properties = PropertyStr("name", std::string("value")).And("empty", "");
    std::string text = properties;
    EXPECT_EQ(text, "name = value\nempty = ");
    std::ostringstream out;
    out << properties;
    EXPECT_EQ(out.str(), text);
    // A PropertyStr value takes its own text.
    EXPECT_EQ(PropertyStr("inner", PropertyStr("x", 1)).ToString(), "inner = x = 1");
}

} // namespace
