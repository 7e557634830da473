/*
 * Checks the general static call into a plug-in class: the signature comes from the boxed
 * arguments, failures come out as BridgeError, and no class handle stays open.
 */
#include <gtest/gtest.h>

#include "engine/bridge/Bridge.h"
#include "game/common/runtime/AndroidNativeUtils.h"
#include "support/ScriptedPlugin.h"
#include "support/TestWorld.h"

using KestinCommon::AndroidNativeUtils;

namespace {

TEST(AndroidNativeUtils, CallsAnyStaticMethodAndReleasesTheClassEveryTime) {
    testsupport::TestWorld world;
    auto plugin = testsupport::ScriptedPlugin::Install("org.zavrel.Tools");
    AndroidNativeUtils::StaticCall("org.zavrel.Tools", "onEventValue",
                                   {engine::Box("cash"), engine::Box("{}"), engine::Box(3)});
    auto calls = plugin->Calls();
    ASSERT_EQ(calls.size(), 1u);
    // Two boxed strings and a boxed int give two String entries and an I.
    EXPECT_EQ(calls[0].signature, "(Ljava/lang/String;Ljava/lang/String;I)V");
    EXPECT_EQ(calls[0].Arg(2), "3");

    EXPECT_THROW(AndroidNativeUtils::StaticCall("org.zavrel.Tools", "onEventValue", {engine::Box(3)}),
                 engine::BridgeError);
    EXPECT_THROW(AndroidNativeUtils::StaticCall("org.zavrel.Missing", "run"), engine::BridgeError);
    // Counted after one success and two throws, so a handle left open on either path would show.
    EXPECT_EQ(engine::ClassHandle::OpenCount(), 0);
    EXPECT_FALSE(AndroidNativeUtils::GetCurrentActivity().empty());
}

} // namespace
