#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "engine/json/EnumNames.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class ComponentRegistry;
class Text;
} // namespace engine

namespace KestinCommon {
class MeshText;
} // namespace KestinCommon

// How a countdown label shows its remaining time.
enum class TimerType { SECONDS = 0, MINUTE = 1, HOUR = 2, MSECOND = 3, HMINUTE = 4, HMSECOND = 5, Auto = 6 };

// Which text element on the label's object receives the time.
enum class TextType { UIText = 0, MeshText = 1, RichText = 2 };

template <>
struct engine::EnumNames<TimerType> {
    static constexpr std::array<std::pair<std::string_view, TimerType>, 7> entries{{
        {"SECONDS", TimerType::SECONDS},
        {"MINUTE", TimerType::MINUTE},
        {"HOUR", TimerType::HOUR},
        {"MSECOND", TimerType::MSECOND},
        {"HMINUTE", TimerType::HMINUTE},
        {"HMSECOND", TimerType::HMSECOND},
        {"Auto", TimerType::Auto},
    }};
};

template <>
struct engine::EnumNames<TextType> {
    static constexpr std::array<std::pair<std::string_view, TextType>, 3> entries{{
        {"UIText", TextType::UIText},
        {"MeshText", TextType::MeshText},
        {"RichText", TextType::RichText},
    }};
};

// Counts down to a wall-clock moment and writes the remaining time into a
// text on the same object. The clock is read again every frame, so the label
// is right after a pause or time in the background.
class TimeCounter : public engine::Component {
public:
    TextType textType = TextType::UIText;
    TimerType countertype = TimerType::SECONDS;
    // Composite format ("{0:D2}s") for every form but SECONDS and Auto.
    std::string format = "{0:D2}s";
    // Called once each time the countdown reaches zero; kept for later countdowns.
    std::function<void()> doneAction;
    // Called on every change of the shown whole seconds, with the progress.
    std::function<void(float)> tickAction;

    // The text element of each kind on this object, null when there is none.
    engine::Text* UIText();
    KestinCommon::MeshText* MeshText();
    engine::Text* RichText();

    int TotalSeconds() const { return totalSeconds; }
    void SetTotalSeconds(int value) { totalSeconds = value; }
    int Remain() const { return remain; }
    void SetRemain(int value) { SetRemainSeconds(value); }
    // 1 - remain / total; 1 for a countdown without length (nothing to wait for).
    float Progress() const;
    bool Running() const { return endTime > 0; }

    void SetRemainSeconds(int second);
    void SetRemainMilSeconds(std::int64_t milSecond);
    // `endtime` in Unix milliseconds.
    void SetEndSeconds(std::int64_t endtime);
    void StopWithRemian(int number);
    void StopWithString(const std::string& str);

    // The text shown for `tick` remaining seconds.
    std::string FormatString(int tick) const;

    static std::int64_t NowMilliseconds();

    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;
    void Fields(engine::FieldBinder& b) override;

private:
    void SetEndTime(std::int64_t endtime);
    void UpdateTick();
    void SetTxt(const std::string& txt);
    engine::Text* Lookup(engine::Handle<engine::Text>& cache);

    engine::Handle<engine::Text> uiText;
    engine::Handle<engine::Text> richText;
    engine::Handle<KestinCommon::MeshText> meshText;
    int remain = -1;
    int totalSeconds = 0;
    std::int64_t endTime = 0;
};

// Registers TimeCounter and TabPageController for templates.
void RegisterCountdownAndTabComponents(engine::ComponentRegistry& registry);
