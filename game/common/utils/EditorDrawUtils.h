#pragma once
#include "engine/core/Math.h"

namespace KestinCommon {

// Debug drawing for an editor's scene view. There is no editor here, so
// every operation does nothing; the signatures stay so that callers build.
class EditorDrawUtils {
public:
    static void DrawBox(engine::Vec3 position, engine::Vec2 s) {
        (void)position;
        (void)s;
    }
    static void DrawArrow(engine::Vec3 pos, engine::Vec3 direction, float arrowHeadLength = 0.25f,
                          float arrowHeadAngle = 20) {
        (void)pos;
        (void)direction;
        (void)arrowHeadLength;
        (void)arrowHeadAngle;
    }
    static void DrawArrow(engine::Vec3 pos, engine::Vec3 direction, engine::Color color, float arrowHeadLength = 0.25f,
                          float arrowHeadAngle = 20) {
        (void)pos;
        (void)direction;
        (void)color;
        (void)arrowHeadLength;
        (void)arrowHeadAngle;
    }
};

} // namespace KestinCommon
