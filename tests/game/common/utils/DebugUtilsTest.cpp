/*
 * Checks the text side of DebugUtils: how values and collections turn into strings, how log
 * arguments are joined, and what the thread and timing helpers return. The fixture's LogCapture
 * records what is logged, so the tests can compare whole messages or show that nothing was
 * written. No engine is set up here, which the drawing test at the end depends on.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "game/common/utils/DebugUtils.h"
#include "game/common/utils/EditorDrawUtils.h"
#include "support/LogCapture.h"

using KestinCommon::DebugUtils;
using KestinCommon::LogSelfExtension;

namespace {

// Offers Name() and no ToString(), while Described is the reverse, so the two take different ways
// to their text.
struct Named {
    std::string Name() const { return "named"; }
};
struct Described {
    std::string ToString() const { return "described"; }
};

class DebugUtilsTest : public ::testing::Test {
protected:
    testsupport::LogCapture capture;
};

TEST_F(DebugUtilsTest, CollectionsAreBracketedAndJoined) {
    EXPECT_EQ(DebugUtils::ToDebuggingStr(std::vector<int>{}), "[]");
    EXPECT_EQ(DebugUtils::ToDebuggingStr(std::vector<int>{1, 2, 3}), "[1, 2, 3]");
    EXPECT_EQ(DebugUtils::ToDebuggingStr(std::vector<std::string>{"a", "b"}, "|"), "[a|b]");
    EXPECT_EQ(DebugUtils::ToDebuggingStr(std::map<std::string, int>{{"x", 1}, {"y", 2}}), "[x:1, y:2]");
    // The elements go through the same conversion as the whole, so inner collections get brackets
    // of their own. A map's entries read key:value, as in the check above.
    EXPECT_EQ(DebugUtils::ToDebuggingStr(std::vector<std::vector<int>>{{1}, {2, 3}}), "[[1], [2, 3]]");
}

TEST_F(DebugUtilsTest, TextFormsOfValues) {
    Named named;
    Described described;
    // A typed null pointer, which must give empty text without Name() being called on it.
    const Named* nothing = nullptr;
    auto shared = std::make_shared<Described>();
    EXPECT_EQ(DebugUtils::ToText(true), "True");
    EXPECT_EQ(DebugUtils::ToText(false), "False");
    EXPECT_EQ(DebugUtils::ToText(0.5), "0.5");
    EXPECT_EQ(DebugUtils::ToText(-7), "-7");
    EXPECT_EQ(DebugUtils::ToText('c'), "c");
    EXPECT_EQ(DebugUtils::ToText(nullptr), "");
    EXPECT_EQ(DebugUtils::ToText(nothing), "");
    EXPECT_EQ(DebugUtils::ToText(&named), "named");
    EXPECT_EQ(DebugUtils::ToText(described), "described");
    // Raw and shared pointers show the object they point to, not its address.
    EXPECT_EQ(DebugUtils::ToText(shared), "described");
    EXPECT_EQ(DebugUtils::ToText(engine::Vec2{1, 2.5f}), "(1, 2.5)");
}

TEST_F(DebugUtilsTest, LogJoinsItsArgumentsOnOneLine) {
    DebugUtils::Log("tap", 3, true, std::vector<int>{1, 2});
    LogSelfExtension::LogSelf(Described{});
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"tap, 3, True, [1, 2]", "described"}));
}

TEST_F(DebugUtilsTest, ThreadingInfoNamesEachThreadAndTimeMeasureReturnsWholeMilliseconds) {
    std::string here = DebugUtils::ThreadingInfo();
    // rfind with position 0 can match at the start alone, which makes it a prefix test.
    EXPECT_EQ(here.rfind("Managed:", 0), 0u);
    EXPECT_NE(here.find(", Native:"), std::string::npos);
    EXPECT_EQ(DebugUtils::ThreadingInfo(), here) << "the same thread, the same text";
    std::string there;
    // The join finishes the write to the string before it is compared. The calling thread is still
    // alive meanwhile, so the two cannot share an identity.
    std::thread([&] { there = DebugUtils::ThreadingInfo(); }).join();
    EXPECT_NE(there, here);

    bool ran = false;
    long long ms = DebugUtils::TimeMeasure([&] { ran = true; });
    EXPECT_TRUE(ran);
    // The empty job can end within the first millisecond, so 0 is a valid result.
    EXPECT_GE(ms, 0);
    EXPECT_EQ(DebugUtils::TimeMeasure(nullptr), 0);
}

TEST_F(DebugUtilsTest, DrawingWithoutAnEngineOrAnEditorDoesNothing) {
    DebugUtils::DrawRect({0, 0, 0}, {1, 1, 0}, engine::Color::White());
    DebugUtils::DrawArrow({0, 0, 0}, {1, 0, 0}, engine::Color::White());
    KestinCommon::EditorDrawUtils::DrawBox({0, 0, 0}, {1, 1});
    KestinCommon::EditorDrawUtils::DrawArrow({0, 0, 0}, {1, 0, 0});
    KestinCommon::EditorDrawUtils::DrawArrow({0, 0, 0}, {1, 0, 0}, engine::Color::Black());
    EXPECT_TRUE(capture.Texts().empty());
}

} // namespace
