#pragma once
#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Text;
class TweenAnimation;
} // namespace engine
namespace KestinCommon {
class Timer;
}

// The feed boost's countdown panel.
class FeedTimerUI : public engine::Component {
public:
    ~FeedTimerUI() override;

    engine::Handle<engine::Text> txt_timeSec;
    engine::Handle<engine::TweenAnimation> tweenAnimation;
    float sumTimeSec = 0;

    void Fields(engine::FieldBinder& b) override;

    // A new feed restarts the countdown with the full duration.
    void Show(float sec);
    // Progress callback of the countdown, p from 0 to 1.
    void Set(float p);
    void OnComplete(KestinCommon::Timer& timer);

    bool IsCounting() const;

private:
    void KillTimer();

    std::shared_ptr<KestinCommon::Timer> timer;
};
