#pragma once
#include "engine/runtime/RunContext.h"

// Base of the game's plain manager singletons: `class X : public SingleModel<X>`
// gets one X for the run, created on first access and destroyed when the run
// ends (with its engine), so the next run starts with a new one. Without an
// engine the process-wide context holds it. Set-up lives in each manager's
// own Init, called by its owner.
template <class T>
class SingleModel {
public:
    SingleModel() = default;
    SingleModel(const SingleModel&) = delete;
    SingleModel& operator=(const SingleModel&) = delete;

    // Safe from any thread: two racing first reads make one object, and a
    // throwing constructor leaves it unset for the next attempt. A reference
    // is good until the run ends.
    static T& Instance() { return engine::RunContext::Current().Get<T>(); }
};
