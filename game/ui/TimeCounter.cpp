/*
 * Turns an end moment in Unix milliseconds into a label of whole seconds. The setters that start a
 * countdown go through SetEndTime, which fixes the total and calls UpdateTick at once; after that
 * OnEnable and Update call it while endTime is above zero. UpdateTick writes the text through
 * FormatString and SetTxt, then runs the callbacks, so these can already fire inside a setter. An
 * endTime of zero means stopped.
 */
#include "game/ui/TimeCounter.h"

#include <algorithm>
#include <limits>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldBinder.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"
#include "game/common/runtime/MeshText.h"
#include "game/common/utils/DateTimeFormat.h"
#include "game/common/utils/NumberUtils.h"
#include "game/ui/TabPageController.h"

using KestinCommon::FormatError;
using KestinCommon::NumberUtils;

namespace {

// Whole seconds until `endMs`, rounded up, exactly (no float rounding).
std::int64_t CeilSeconds(std::int64_t endMs, std::int64_t nowMs) {
    std::int64_t delta = endMs - nowMs;
    std::int64_t q = delta / 1000;
    // Division truncates toward zero, which already rounds a negative value up, so only a positive
    // remainder adds one: 1500 ms gives 2, -1500 ms gives -1.
    if (delta % 1000 > 0) ++q;
    return q;
}

// Limits the value before narrowing; an end moment more than about 68 years away would not fit a
// 32-bit int.
int ClampToInt(std::int64_t value) {
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

std::int64_t TimeCounter::NowMilliseconds() {
    // UTC, not local time: a countdown must not jump when daylight saving starts or ends.
    return engine::Clock::UnixMilliseconds();
}

engine::Text* TimeCounter::Lookup(engine::Handle<engine::Text>& cache) {
    // A failed search isn't cached, so a text added later is still found.
    if (auto* t = cache.Get()) return t;
    auto* found = GetComponent<engine::Text>();
    if (found) cache = engine::Handle<engine::Text>(found);
    return found;
}

engine::Text* TimeCounter::UIText() { return Lookup(uiText); }
KestinCommon::MeshText* TimeCounter::MeshText() {
    if (auto* t = meshText.Get()) return t;
    auto* found = GetComponent<KestinCommon::MeshText>();
    if (found) meshText = engine::Handle<KestinCommon::MeshText>(found);
    return found;
}
engine::Text* TimeCounter::RichText() { return Lookup(richText); }

float TimeCounter::Progress() const {
    if (totalSeconds <= 0) return 1.0f;
    // With 10 seconds in total and 4 left this gives 0.6.
    return 1.0f - static_cast<float>(remain) / static_cast<float>(totalSeconds);
}

void TimeCounter::SetRemainSeconds(int second) {
    // 64-bit product: long countdowns must not wrap into the past.
    SetEndTime(NowMilliseconds() + static_cast<std::int64_t>(second) * 1000);
}

void TimeCounter::SetRemainMilSeconds(std::int64_t milSecond) { SetEndTime(NowMilliseconds() + milSecond); }

void TimeCounter::SetEndSeconds(std::int64_t endtime) { SetEndTime(endtime); }

void TimeCounter::SetEndTime(std::int64_t endtime) {
    endTime = endtime;
    // Makes UpdateTick write and report even when the new countdown starts at the number already
    // shown.
    remain = -1;
    totalSeconds = ClampToInt(std::max<std::int64_t>(CeilSeconds(endtime, NowMilliseconds()), 0));
    UpdateTick();
}

void TimeCounter::StopWithRemian(int number) {
    // Stops without calling doneAction; totalSeconds stays, so Progress still measures against the
    // last countdown's length.
    endTime = 0;
    remain = std::max(number, 0);
    SetTxt(FormatString(number));
}

void TimeCounter::StopWithString(const std::string& str) {
    endTime = 0;
    SetTxt(str);
}

void TimeCounter::UpdateTick() {
    int r = ClampToInt(CeilSeconds(endTime, NowMilliseconds()));
    // The second test matters for an end already past: at -1500 ms r is -1, equal to the unset
    // remain, and the final text and callbacks would be skipped.
    if (r == remain && remain >= 0) return;
    remain = std::max(r, 0);
    SetTxt(FormatString(remain));
    // Copies: a callback may replace itself or start the next countdown.
    if (auto tick = tickAction) tick(Progress());
    if (r <= 0) {
        // Zeroed before doneAction runs, so a countdown started there isn't wiped.
        endTime = 0;
        if (auto done = doneAction) done();
    }
}

std::string TimeCounter::FormatString(int tick) const {
    std::int64_t t = std::max(tick, 0);
    // m counts all minutes, mm only those past the hour: 3725 seconds gives h 1, m 62, mm 2, ss 5,
    // so MSECOND passes 62 and 5.
    std::int64_t h = t / 3600, m = t / 60, mm = m % 60, ss = t % 60;
    try {
        switch (countertype) {
        case TimerType::MINUTE: return NumberUtils::FormatComposite(format, {m});
        case TimerType::HOUR: return NumberUtils::FormatComposite(format, {h});
        case TimerType::MSECOND: return NumberUtils::FormatComposite(format, {m, ss});
        case TimerType::HMINUTE: return NumberUtils::FormatComposite(format, {h, mm});
        case TimerType::HMSECOND: return NumberUtils::FormatComposite(format, {h, mm, ss});
        case TimerType::Auto:
            if (t > 0) return NumberUtils::FormatComposite("{0:D2}:{1:D2}:{2:D2}", {h, mm, ss});
            return NumberUtils::FormatComposite("{0:D2}:{1:D2}", {mm, ss});
        case TimerType::SECONDS:
        default: return NumberUtils::FormatComposite("{0:D2}", {t});
        }
    } catch (const FormatError& e) {
        // A bad authored format must not stop the game; show the bare seconds.
        engine::Log::Warning("TimeCounter \"" + (GetGameObject() ? GetGameObject()->Name() : std::string()) +
                             "\": " + e.what());
        return NumberUtils::FormatComposite("{0:D2}", {t});
    }
}

void TimeCounter::SetTxt(const std::string& txt) {
    engine::Text* target = nullptr;
    switch (textType) {
    case TextType::UIText: target = UIText(); break;
    case TextType::MeshText:
        if (KestinCommon::MeshText* mesh = MeshText()) mesh->SetText(txt);
        return;
    case TextType::RichText: target = RichText(); break;
    }
    if (target) target->SetText(txt);
}

void TimeCounter::OnEnable() {
    // Corrects the label on enabling without waiting for Update; a countdown that ran out
    // meanwhile finishes here.
    if (endTime > 0) UpdateTick();
}

void TimeCounter::Update() {
    if (endTime > 0) UpdateTick();
}

void TimeCounter::OnDestroy() {
    // Releases whatever the callbacks captured.
    doneAction = nullptr;
    tickAction = nullptr;
}

void TimeCounter::Fields(engine::FieldBinder& b) {
    b("textType", textType);
    b("countertype", countertype);
    b("format", format);
}

void RegisterCountdownAndTabComponents(engine::ComponentRegistry& registry) {
    registry.Register<TimeCounter>("TimeCounter");
    registry.Register<KestinCommon::TabPageController>("TabPageController");
}
