/*
 * Runs the feed boost's countdown: Show starts a timer, the timer feeds its progress to Set, and
 * OnComplete clears the feeding flag that TreeMananger::AddExp reads. The callbacks hold a handle
 * instead of this, so a late call after the panel is gone does nothing.
 */
#include "game/tree/screen/FeedTimerUI.h"

#include "engine/assets/FieldBinder.h"
#include "engine/tween/TweenAnimation.h"
#include "engine/ui/Text.h"
#include "game/common/runtime/Timer.h"
#include "game/common/runtime/TimerExtension.h"
#include "game/common/utils/NumberUtils.h"
#include "game/tree/TreeMananger.h"

FeedTimerUI::~FeedTimerUI() { KillTimer(); }

void FeedTimerUI::Fields(engine::FieldBinder& b) {
    b("txt_timeSec", txt_timeSec);
    b("tweenAnimation", tweenAnimation);
    b("sumTimeSec", sumTimeSec);
}

void FeedTimerUI::Show(float sec) {
    if (sec <= 0) return;
    // An older countdown left running would clear the feeding flag in the middle of the new one.
    KillTimer();
    if (tweenAnimation) tweenAnimation->DOPlayForward();
    sumTimeSec = sec;
    engine::Handle<FeedTimerUI> self(this);
    timer = KestinCommon::Timer::Tween(sec, [self](float p) {
        if (FeedTimerUI* ui = self.Get()) ui->Set(p);
    });
    timer->SetOnComplete([self](KestinCommon::Timer& t) {
        if (FeedTimerUI* ui = self.Get()) ui->OnComplete(t);
    });
    timer->BindHost(GetGameObject());
}

void FeedTimerUI::Set(float p) {
    // With 30 seconds in total and p at 0.4, 30 - 12 leaves "18s".
    float remain = sumTimeSec - sumTimeSec * p;
    if (txt_timeSec) txt_timeSec->SetText(KestinCommon::NumberUtils::ToFixed(remain, 0) + "s");
}

void FeedTimerUI::OnComplete(KestinCommon::Timer& completed) {
    (void)completed;
    TreeMananger::Instance().feeding = false;
    if (tweenAnimation) tweenAnimation->DOPlayBackwards();
}

bool FeedTimerUI::IsCounting() const { return KestinCommon::TimerExtension::IsRunning(timer); }

// Safe to repeat: the pointer is empty afterwards, and a timer that isn't running is just let go.
void FeedTimerUI::KillTimer() {
    // The scheduler may already be gone with its engine.
    if (timer && timer->CurrentState() == KestinCommon::Timer::State::Running)
        KestinCommon::TimerExtension::TryKill(timer);
    timer.reset();
}
