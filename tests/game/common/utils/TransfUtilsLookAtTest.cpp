/*
 * Checks that LookAtDirection turns a scene node until its right axis lies along a given direction
 * in the xy plane. Each test builds its own nodes, makes the call, and reads the result back as a
 * local rotation in degrees, as a unit vector taken through the world matrix, or as both. The
 * world reading lets one expectation hold under parents that are turned, stretched or mirrored,
 * where the local angle alone would prove little.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "game/common/utils/TransfUtils.h"

using KestinCommon::TransfUtils;

namespace {

// Where the node's right axis points in the world, as a unit vector.
engine::Vec2 WorldRight(engine::SceneObject& node) {
    engine::Vec2 r = node.GetTransform().WorldMatrix().ApplyVector({1, 0});
    // Scale in the world matrix stretches the axis, so its length is divided out; an axis scaled
    // to zero would give NaN.
    float length = std::sqrt(r.x * r.x + r.y * r.y);
    return {r.x / length, r.y / length};
}

// Ignores z, so {1, 1, 5} is expected as about {0.707, 0.707}. The direction needs a nonzero x or
// y, or the division gives NaN and the checks fail.
void ExpectAlong(engine::SceneObject& node, engine::Vec3 direction) {
    float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    engine::Vec2 right = WorldRight(node);
    EXPECT_NEAR(right.x, direction.x / length, 1e-5f);
    EXPECT_NEAR(right.y, direction.y / length, 1e-5f);
}

TEST(TransfUtilsLookAtDirection, TurnsTheRightAxisAlongTheDirection) {
    struct Case {
        engine::Vec3 direction;
        float angle;
    };
    for (const Case& c :
         {Case{{1, 0, 0}, 0}, Case{{0, 2, 0}, 90}, Case{{-3, 0, 0}, 180}, Case{{0, -1, 0}, -90}, Case{{1, 1, 5}, 45}}) {
        SCOPED_TRACE(c.angle);
        engine::SceneObject node("node");
        // Starting off every expected angle means that a call that does nothing fails even the 0
        // degree case.
        node.GetTransform().SetLocalRotation(12);
        TransfUtils::LookAtDirection(&node, c.direction);
        EXPECT_NEAR(node.GetTransform().LocalRotation(), c.angle, 1e-4f);
        ExpectAlong(node, c.direction);
    }
}

TEST(TransfUtilsLookAtDirection, HoldsInTheWorldUnderATurnedOrMirroredParent) {
    struct Case {
        float parentAngle;
        engine::Vec3 parentScale, ownScale;
    };
    for (const Case& c : {Case{30, {1, 1, 1}, {1, 1, 1}}, Case{-120, {2, 0.5f, 1}, {1, 1, 1}},
                          Case{0, {-1, 1, 1}, {1, 1, 1}}, Case{45, {1, 1, 1}, {-1, 1, 1}}}) {
        SCOPED_TRACE(c.parentAngle);
        auto parent = std::make_unique<engine::SceneObject>("parent");
        parent->GetTransform().SetLocalRotation(c.parentAngle);
        parent->GetTransform().SetLocalScale(c.parentScale);
        engine::SceneObject* node = parent->CreateChild("node");
        node->GetTransform().SetLocalScale(c.ownScale);
        TransfUtils::LookAtDirection(node, {-1, 2, 0});
        ExpectAlong(*node, {-1, 2, 0});
    }
}

TEST(TransfUtilsLookAtDirection, NoDirectionOrNoNodeChangesNothing) {
    engine::SceneObject node("node");
    node.GetTransform().SetLocalRotation(37);
    // {0, 0, 4} has length but no part in the xy plane, so it counts as no direction.
    for (engine::Vec3 direction : {engine::Vec3{0, 0, 0}, engine::Vec3{0, 0, 4}, engine::Vec3{NAN, 1, 0}}) {
        TransfUtils::LookAtDirection(&node, direction);
        EXPECT_EQ(node.GetTransform().LocalRotation(), 37);
    }
    // There is no result to compare: returning without a crash is the whole check.
    TransfUtils::LookAtDirection(nullptr, {1, 0, 0});
}

} // namespace
