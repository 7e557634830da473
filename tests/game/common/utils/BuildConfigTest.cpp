/*
 * Checks the build record from two sides: values made in memory, for the defaults and the text
 * forms, and values read from BuildConfig.json in the engine's asset folder. The loading tests
 * write that file to a temporary folder first and then start a TestWorld on it, since the loader
 * finds the asset through the running engine. A file that cannot be used gives a null pointer and
 * a log entry.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/common/utils/BuildConfig.h"
#include "support/TestWorld.h"

using KestinCommon::BuildConfig;

namespace {

TEST(BuildConfig, StartsWithTheToolingsDefaults) {
    const BuildConfig config;
    EXPECT_TRUE(config.DefineList.empty());
    EXPECT_EQ(config.PackageNameFormat,
              "{ProductName}_{DefaultNowDateTimeStr}_{configName}_v{BundleVersion}b{BuildNumber}");
    EXPECT_EQ(config.AndroidKeystore, "user.keystore");
    EXPECT_EQ(BuildConfig::AndroidKeystoreFolder, "AndroidKeystore");
    EXPECT_EQ(BuildConfig::CurConfigResPath, "BuildConfig");
    EXPECT_EQ(BuildConfig::CurConfigAssetPath(), "assets/BuildConfig.json");
}

TEST(BuildConfig, DefinesAreJoinedWithSemicolonsInTheOneLineText) {
    // An empty define still takes its place in the join, so three entries with the last one empty
    // end in a semicolon.
    struct Case {
        std::vector<std::string> defines;
        std::string joined;
    } cases[] = {
        {{}, ""},
        {{"DEBUG_LOG"}, "DEBUG_LOG"},
        {{"DEBUG_LOG", "NO_ADS", ""}, "DEBUG_LOG;NO_ADS;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joined);
        BuildConfig config;
        config.DefineList = c.defines;
        EXPECT_EQ(config.DefineStr(), c.joined);
    }

    BuildConfig config;
    config.PackageName = "Zavrel_20260302_release_v1.4b17";
    config.VersionFlowConfig = "release";
    config.DefineList = {"A", "B"};
    config.IsNativeBuild = true;
    config.LanguageType = 2;
    EXPECT_EQ(config.ToString(), "Zavrel_20260302_release_v1.4b17 release (A;B) native:True lan:2");
    // A fresh record has empty names, so the text begins with the two separating spaces and shows
    // empty brackets.
    config = BuildConfig{};
    EXPECT_EQ(config.ToString(), "  () native:False lan:0");
}

TEST(BuildConfig, ACloneOfADefineSymbolLeavesItsGroupBehind) {
    // The group is set here so that the empty one in the copy shows it was dropped.
    const BuildConfig::DefineSymbol symbol{"NO_ADS", "builds without advertising", "store"};
    const BuildConfig::DefineSymbol copy = symbol.CloneNewSymbol();
    EXPECT_EQ(copy.Name, "NO_ADS");
    EXPECT_EQ(copy.Desc, "builds without advertising");
    EXPECT_EQ(copy.Group, "");
}

TEST(BuildConfig, IsLoadedFromThePackagedAssetWhenThereIsOne) {
    testsupport::TempDir assets;
    assets.Write("BuildConfig.json", R"({
        "DefineList": ["DEBUG_LOG", "NO_ADS"],
        "BundleIdentifier": "org.zavrel.game",
        "ProductName": "Zavrel",
        "BuildNumber": 17,
        "BundleVersion": "1.4",
        "IsNativeBuild": true,
        "LanguageType": 3,
        "PackageName": "Zavrel_v1.4b17",
        "VersionFlowConfig": "beta",
        "SomethingNewer": 1
    })");
    // Declared after the folder, so the engine is destroyed first and its files outlive it. The
    // unknown key SomethingNewer must not stop the load.
    testsupport::TestWorld world(assets.path.string());
    std::shared_ptr<const BuildConfig> config = BuildConfig::LoadCurrentBuildConfig();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->BundleIdentifier, "org.zavrel.game");
    EXPECT_EQ(config->BuildNumber, 17);
    EXPECT_EQ(config->ToString(), "Zavrel_v1.4b17 beta (DEBUG_LOG;NO_ADS) native:True lan:3");
    // What the file leaves out keeps its default.
    EXPECT_EQ(config->AndroidKeystore, "user.keystore");
    // Comparing shared pointers compares addresses, so this holds only if both calls hand out one
    // object.
    EXPECT_EQ(BuildConfig::LoadCurrentBuildConfig(), config) << "the same record again";
}

TEST(BuildConfig, IsNullWithoutTheAssetOrWhenItIsNotABuildConfig) {
    {
        // The shipped game has none.
        testsupport::TestWorld world;
        EXPECT_EQ(BuildConfig::LoadCurrentBuildConfig(), nullptr);
    }
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"not JSON", "BuildNumber=17"},
        {"not an object", "[1, 2]"},
        {"a field of the wrong kind", R"({"BuildNumber": "seventeen"})"},
    };
    // Each round has its own folder and world, so the log searched below belongs to this text
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir assets;
        assets.Write("BuildConfig.json", c.text);
        testsupport::TestWorld world(assets.path.string());
        EXPECT_EQ(BuildConfig::LoadCurrentBuildConfig(), nullptr);
        // Either log kind will do; the test only asks that the failure leaves a trace.
        EXPECT_TRUE(world.Logged("BuildConfig", engine::LogKind::Error) ||
                    world.Logged("BuildConfig", engine::LogKind::Exception))
            << "the reason is logged";
    }
    // The worlds above have gone out of scope by now.
    EXPECT_EQ(BuildConfig::LoadCurrentBuildConfig(), nullptr) << "no engine, no asset";
}

} // namespace
