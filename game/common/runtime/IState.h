#pragma once
#include <any>
#include <string>

namespace KestinCommon {

class StateMachine;

// A state of a StateMachine, known by its name (its ToString). `param` is the
// change's parameter; empty when none was given.
class IState {
public:
    virtual ~IState() = default;
    virtual StateMachine* GetFSM() const = 0;
    virtual void SetFSM(StateMachine* machine) = 0;
    virtual void OnEnter(const std::any& param) = 0;
    virtual void OnExit() = 0;
    virtual void Tick() = 0;
    // A fixed-step hook the machine never calls; its owner may.
    virtual void FixedTick() = 0;
    virtual std::string ToString() const = 0;
};

} // namespace KestinCommon
