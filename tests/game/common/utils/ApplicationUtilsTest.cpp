/*
 * Exercises ApplicationUtils against an engine that runs only while a TestWorld is alive: which
 * platform and asset folder it reports, and how a quit request is carried out. The quit test steps
 * the frames itself, so the delay is measured in game time and not on the wall clock.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Time.h"
#include "engine/platform/RuntimePlatform.h"
#include "engine/runtime/Engine.h"
#include "game/common/utils/ApplicationUtils.h"
#include "support/TestWorld.h"

using KestinCommon::ApplicationUtils;

namespace {

TEST(ApplicationUtils, SaysWhereItRunsAndWhichAssetsItReads) {
    EXPECT_EQ(ApplicationUtils::Platform(), engine::RuntimePlatform::LinuxPlayer);
    EXPECT_EQ(engine::EnumToName(ApplicationUtils::Platform()), "LinuxPlayer");
    // Has to come before the world is built: with no engine running the path is empty.
    EXPECT_EQ(ApplicationUtils::PackagedDataPath(), "") << "no engine";

    testsupport::TempDir assets;
    testsupport::TestWorld world(assets.path.string());
    EXPECT_EQ(ApplicationUtils::PackagedDataPath(), assets.path.string());
    EXPECT_EQ(ApplicationUtils::PackagedDataPath(), world.engine->Options().assetsDir);
    // A folder that really holds the files, nothing inside a package.
    EXPECT_EQ(ApplicationUtils::PackagedDataPath().find('!'), std::string::npos);
}

TEST(ApplicationUtils, QuitReturnsAtOnceAndQuitsAfterHalfASecondOfGameTime) {
    struct Case {
        double timeScale;
        int framesBefore; // of 1/60 s each, still running after them
    } cases[] = {{1.0, 29}, {0.5, 59}};
    // At scale 1, 29 frames make 0.483 s and 31 make 0.517 s; at scale 0.5, 59 frames make 0.492 s
    // and 61 make 0.508 s. Both cases straddle the half second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeScale);
        testsupport::TestWorld world;
        engine::Time::SetTimeScale(c.timeScale);
        ApplicationUtils::Quit();
        EXPECT_FALSE(world.engine->QuitRequested());
        world.Frames(c.framesBefore);
        EXPECT_FALSE(world.engine->QuitRequested());
        world.Frames(2);
        EXPECT_TRUE(world.engine->QuitRequested());
    }
}

} // namespace
