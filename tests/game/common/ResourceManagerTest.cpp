/*
 * Checks that a packaged load by path answers inside the call, that an addressed load finishes
 * only after frames have run, and that both give the same asset.
 */
#include <gtest/gtest.h>

#include "engine/assets/TextAssets.h"
#include "engine/async/Awaiters.h"
#include "game/common/runtime/ResourceManager.h"
#include "support/TestWorld.h"

using KestinCommon::ResourceManager;

namespace {

// The address is taken by value so that the coroutine's frame owns it across the wait. Both
// pointers must stay valid until then, as they are written after the load.
engine::Task<void> LoadInto(std::string address, std::shared_ptr<engine::TextAsset>* out, bool* done) {
    *out = co_await ResourceManager::AddressedLoadAssetAsync<engine::TextAsset>(std::move(address));
    *done = true;
}

TEST(ResourceManager, PackagedByPathAndAddressedOnALaterFrame) {
    testsupport::TestWorld world(ZAVREL_TEST_FIXTURES "/resources");
    ResourceManager::Instance().Init();
    auto text = ResourceManager::PackagedLoad<engine::TextAsset>("notes/hello");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "Hello, tree.\n");
    EXPECT_EQ(ResourceManager::PackagedLoad<engine::TextAsset>("notes/missing"), nullptr);

    // The flags tell a finished load from a pending one; for the unknown address the pointer is
    // null in both states.
    std::shared_ptr<engine::TextAsset> found, missing;
    bool foundDone = false, missingDone = false;
    world.engine->StartRoutine(LoadInto("hello", &found, &foundDone));
    world.engine->StartRoutine(LoadInto("no-such-address", &missing, &missingDone));
    EXPECT_FALSE(foundDone) << "an addressed load never completes inside the call";
    world.Frames(3);
    ASSERT_TRUE(foundDone);
    ASSERT_TRUE(missingDone) << "an unknown address completes with null rather than faulting";
    EXPECT_EQ(found, text) << "the same cached asset";
    EXPECT_EQ(missing, nullptr);
}

} // namespace
