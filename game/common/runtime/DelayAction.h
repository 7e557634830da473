#pragma once
#include <array>
#include <string_view>
#include <utility>

#include "engine/json/EnumNames.h"
#include "engine/scene/Component.h"

namespace KestinCommon {

// Hides or destroys its own object `Time` seconds (scaled game time) after
// it was last enabled. Its values come from the object or template.
class DelayAction : public engine::Component {
public:
    enum class DelayActionEnum { Hide = 0, Destroy = 1 };

    float Time = 0;
    DelayActionEnum ActionEnum = DelayActionEnum::Hide;
    // Counted since the component was last enabled.
    float CurrentTime = 0;

    // Switches its object off and on again, which starts the count anew.
    void Reset();

    void Fields(engine::FieldBinder& b) override;
    void OnEnable() override;
    void Update() override;
};

} // namespace KestinCommon

template <>
struct engine::EnumNames<KestinCommon::DelayAction::DelayActionEnum> {
    static constexpr std::array<std::pair<std::string_view, KestinCommon::DelayAction::DelayActionEnum>, 2> entries{
        {{"Hide", KestinCommon::DelayAction::DelayActionEnum::Hide},
         {"Destroy", KestinCommon::DelayAction::DelayActionEnum::Destroy}}};
};
