/*
 * Turns one progress value into a node's position and scale, blending a stored begin pose with a
 * stored end pose through a separate curve for each. The poses come from the field binder or from
 * the save commands, which read them off the transform; the load commands write only the position
 * back. The second class works on the anchored position instead and keeps a transform pointer that
 * its Awake fills.
 */
#include "game/common/runtime/UpdateNode.h"

#include "engine/assets/FieldBinder.h"
#include "engine/scene/Transform.h"

namespace KestinCommon {

namespace {

// A factor outside 0 to 1 extrapolates: from 10 to 20, a factor of 1.2 gives 22.
template <class V>
V Between(V begin, V end, float factor) {
    return begin + (end - begin) * factor;
}

} // namespace

void UpdateNode::Apply(float progress) {
    engine::Transform& t = GetTransform();
    t.SetLocalPosition(Between(PositionBegin, PositionEnd, PositionCurve.Evaluate(progress)));
    t.SetLocalScale(Between(ScaleBegin, ScaleEnd, ScaleCurve.Evaluate(progress)));
}

void UpdateNode::SaveAsBegin() {
    PositionBegin = GetTransform().LocalPosition();
    ScaleBegin = GetTransform().LocalScale();
}

void UpdateNode::SaveAsEndPosition() {
    PositionEnd = GetTransform().LocalPosition();
    ScaleEnd = GetTransform().LocalScale();
}

void UpdateNode::LoadBeginPosition() { GetTransform().SetLocalPosition(PositionBegin); }

void UpdateNode::LoadEndPosition() { GetTransform().SetLocalPosition(PositionEnd); }

void UpdateNode::Fields(engine::FieldBinder& b) {
    b("PositionEnd", PositionEnd);
    b("ScaleEnd", ScaleEnd);
    b("PositionBegin", PositionBegin);
    b("ScaleBegin", ScaleBegin);
    b("PositionCurve", PositionCurve);
    b("ScaleCurve", ScaleCurve);
}

void UpdateRectNode::Awake() {
    _rectNode = &GetTransform();
    // Enabled before the base Awake, so whatever that does finds the node ready for anchored
    // positions.
    _rectNode->EnableRect();
    ProgressiveUpdaterListener::Awake();
}

void UpdateRectNode::Apply(float progress) {
    // Null until Awake has run; a progress that arrives earlier is dropped, not stored for later.
    if (!_rectNode) return;
    _rectNode->SetAnchoredPosition(Between(PositionBegin, PositionEnd, PositionCurve.Evaluate(progress)));
    _rectNode->SetLocalScale(Between(ScaleBegin, ScaleEnd, ScaleCurve.Evaluate(progress)));
}

void UpdateRectNode::SaveAsBegin() {
    PositionBegin = GetTransform().AnchoredPosition();
    ScaleBegin = GetTransform().LocalScale();
}

void UpdateRectNode::SaveAsEndPosition() {
    PositionEnd = GetTransform().AnchoredPosition();
    ScaleEnd = GetTransform().LocalScale();
}

void UpdateRectNode::LoadBeginPosition() { GetTransform().SetAnchoredPosition(PositionBegin); }

void UpdateRectNode::LoadEndPosition() { GetTransform().SetAnchoredPosition(PositionEnd); }

void UpdateRectNode::Fields(engine::FieldBinder& b) {
    b("PositionEnd", PositionEnd);
    b("PositionBegin", PositionBegin);
    b("ScaleEnd", ScaleEnd);
    b("ScaleBegin", ScaleBegin);
    b("PositionCurve", PositionCurve);
    b("ScaleCurve", ScaleCurve);
}

} // namespace KestinCommon
