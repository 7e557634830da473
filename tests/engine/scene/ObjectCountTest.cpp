/*
 * Follows the two static counters of SceneObject through one round of creating, destroying and
 * stepping: the created count keeps what was made, while the live count drops when the frame after
 * Destroy has run.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace {

TEST(ObjectCountTest, CountsWhatIsMadeAndWhatStillExists) {
    engine::Engine world;
    engine::Scene& scene = world.GetScene();
    // The counters are static, so objects made earlier may already be in them; the checks compare
    // differences from here, not totals.
    const std::uint64_t made = engine::SceneObject::CreatedCount();
    const std::int64_t live = engine::SceneObject::LiveCount();
    engine::SceneObject* parent = scene.CreateObject("parent");
    scene.CreateObject("a", parent);
    scene.CreateObject("b", parent);
    EXPECT_EQ(engine::SceneObject::CreatedCount() - made, 3u);
    EXPECT_EQ(engine::SceneObject::LiveCount() - live, 3);
    scene.Destroy(parent);
    EXPECT_EQ(engine::SceneObject::LiveCount() - live, 3) << "freed at the end of the frame";
    world.Step(1.0 / 60);
    EXPECT_EQ(engine::SceneObject::LiveCount() - live, 0) << "the children went with their parent";
    EXPECT_EQ(engine::SceneObject::CreatedCount() - made, 3u) << "what was made stays counted";
}

} // namespace
