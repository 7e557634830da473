#pragma once
#include <string>
#include <typeinfo>
#include <utility>

#include "engine/core/TypeName.h"
#include "game/common/runtime/IState.h"

namespace KestinCommon {

// Base of a state working on an owner of type T. Its name is the short name
// of its concrete class ("Idle" for game::Idle). The name is read on first
// use: while a base constructor runs the object is not yet of its final
// class.
template <class T>
class State : public IState {
public:
    explicit State(T owner) : Owner(std::move(owner)) {}

    StateMachine* FSM = nullptr;

    StateMachine* GetFSM() const override { return FSM; }
    void SetFSM(StateMachine* machine) override { FSM = machine; }
    void OnEnter(const std::any&) override {}
    void OnExit() override {}
    void Tick() override {}
    void FixedTick() override {}
    std::string ToString() const override {
        if (_stateName.empty()) _stateName = engine::SimpleTypeName(typeid(*this));
        return _stateName;
    }

protected:
    const T Owner;

private:
    mutable std::string _stateName;
};

} // namespace KestinCommon
