#pragma once
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/json/EnumNames.h"
#include "engine/scene/Component.h"

namespace engine {

class SceneObject;
class LayoutContext;

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
    float Horizontal() const { return left + right; }
    float Vertical() const { return top + bottom; }
    template <class V>
    void Fields(V& v) {
        v("left", left);
        v("right", right);
        v("top", top);
        v("bottom", bottom);
    }
};

enum class ChildAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// Minimum, preferred and flexible size of an object along one axis.
struct LayoutSizes {
    float min = 0;
    float preferred = 0;
    float flexible = 0;
};

// Places its children (active ones with a rectangle, not ignoring layout)
// inside its own rectangle. Children are anchored to the top-left corner on
// the axes the group places. A group lays out again only when what it places
// from has changed (its size, its children, their sizes, its settings) or
// SetDirty was called, so a child moved by hand or by a tween stays where it
// was put until then.
class LayoutGroup : public Component {
public:
    Padding padding;
    ChildAlignment childAlignment = ChildAlignment::UpperLeft;

    void SetDirty() { dirty = true; }

    std::vector<SceneObject*> LayoutChildren() const;

    // Axis 0 is x, 1 is y; the context tells which one runs.
    virtual LayoutSizes CalcSizes(LayoutContext& context) = 0;
    virtual void SetLayout(LayoutContext& context, bool forced) = 0;

    void Fields(FieldBinder& b) override;

protected:
    // Share of free space before the children: 0 at the left or top edge,
    // 0.5 centred, 1 at the right or bottom edge.
    float AlignFactor(int axis) const;
    // Puts `child` at `position` from the start edge (left, or top) with
    // `size` along `axis`.
    static void Place(SceneObject* child, int axis, float position, float size);
    // The subclass's own settings, as numbers, for InputsChanged.
    virtual std::vector<float> Settings() const = 0;
    // True when what the layout on the running axis depends on differs from
    // what it was after the last pass (and remembers it).
    bool InputsChanged(LayoutContext& context);

private:
    friend class LayoutContext;
    std::vector<float> Inputs(LayoutContext& context, const std::vector<SceneObject*>& children) const;
    // After both axes ran: the x layout's inputs as the y pass left them, so
    // the next frame does not see its own y results as a change.
    void RecordInputs(LayoutContext& context);

    std::array<std::vector<const SceneObject*>, 2> lastChildren;
    std::array<std::vector<float>, 2> lastInputs;
    bool dirty = true;
};

inline float AxisOf(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
inline void SetAxis(Vec2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }

template <>
struct EnumNames<ChildAlignment> {
    static constexpr std::array<std::pair<std::string_view, ChildAlignment>, 9> entries{{
        {"UpperLeft", ChildAlignment::UpperLeft},
        {"UpperCenter", ChildAlignment::UpperCenter},
        {"UpperRight", ChildAlignment::UpperRight},
        {"MiddleLeft", ChildAlignment::MiddleLeft},
        {"MiddleCenter", ChildAlignment::MiddleCenter},
        {"MiddleRight", ChildAlignment::MiddleRight},
        {"LowerLeft", ChildAlignment::LowerLeft},
        {"LowerCenter", ChildAlignment::LowerCenter},
        {"LowerRight", ChildAlignment::LowerRight},
    }};
};

} // namespace engine
