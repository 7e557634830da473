/*
 * Runs one current state out of a list the machine owns, with a dictionary of raw pointers into
 * that list for lookup by name. Forced changes and those Tick takes from the pending slot both go
 * through ChangeState, which does the exit, the swap, the enter and the event in that order. Init
 * has to run before any change, because names are resolved only against the list it stored.
 */
#include "game/common/runtime/StateMachine.h"

#include <stdexcept>
#include <unordered_set>

#include "engine/core/Log.h"

namespace KestinCommon {

StateMachine::StateMachine(bool enableDebug, std::string name) : EnableDebug(enableDebug), _name(std::move(name)) {}

void StateMachine::Init(StateList states) {
    // Checked before anything is kept, so a bad list leaves the machine as it was.
    std::unordered_set<std::string> names;
    for (const auto& state : states) {
        if (!state) throw std::invalid_argument("fsm: a state of the list is null");
        std::string stateName = state->ToString();
        if (!names.insert(stateName).second) throw std::invalid_argument("fsm: Duplicate state name " + stateName);
    }
    // The machine owns its states: a second Init frees the first ones, so
    // nothing may still point at them.
    CurrentState = nullptr;
    PreviousState = nullptr;
    _pendingStateChange.reset();
    _pendingStateParam.reset();
    // Destroys the earlier states without calling their OnExit; an owner that needs the exit calls
    // Shutdown first.
    _stateList = std::move(states);
    _stateDictionary.clear();
    for (const auto& state : _stateList) {
        state->SetFSM(this);
        _stateDictionary.emplace(state->ToString(), state.get());
    }
}

void StateMachine::Init(StateList states, const std::string& defaultState, const std::any& defaultStateParam) {
    Init(std::move(states));
    ForceChangeState(defaultState, defaultStateParam);
}

void StateMachine::ForceChangeState(const std::string& stateName, const std::any& param) {
    ChangeState(stateName, param);
    // Dropped only after the change succeeded: an unknown name throws above and leaves the pending
    // request in place. A request made by OnExit, OnEnter or a listener during the change is
    // dropped too.
    _pendingStateChange.reset();
}

void StateMachine::ForceChangeStateByIndex(int index, const std::any& param) {
    if (index < 0 || static_cast<std::size_t>(index) >= _stateList.size())
        throw std::out_of_range("fsm: state index " + std::to_string(index) + " is outside the list");
    ChangeState(_stateList[static_cast<std::size_t>(index)]->ToString(), param);
}

void StateMachine::PendingChangeState(const std::string& stateName, const std::any& param) {
    // The name is not checked here; an unknown one throws from the Tick that applies it.
    _pendingStateChange = stateName;
    _pendingStateParam = param;
}

void StateMachine::ChangeState(const std::string& stateName, const std::any& param) {
    // Asking for the current state does nothing: no exit, no enter, no event, and the parameter is
    // ignored.
    if (CurrentState && CurrentState->ToString() == stateName) return;
    auto it = _stateDictionary.find(stateName);
    // Thrown before OnExit, so a wrong name leaves the current state running.
    if (it == _stateDictionary.end()) throw std::invalid_argument("fsm: Invalid state name " + stateName);
    IState* next = it->second;
    if (CurrentState) CurrentState->OnExit();
    PreviousState = CurrentState;
    CurrentState = next;
    if (EnableDebug)
        engine::Log::Info(_name + " Change state from " + (PreviousState ? PreviousState->ToString() : std::string()) +
                          " to " + CurrentState->ToString());
    // Both pointers are already updated, so OnEnter sees itself as current. Going from Idle to Run
    // gives Idle's OnExit, Run's OnEnter, then the event with (Idle, Run).
    CurrentState->OnEnter(param);
    OnStateChanged.Invoke(PreviousState, CurrentState);
}

void StateMachine::Tick() {
    if (_pendingStateChange) {
        // Moved out and cleared before the change, so that a request made inside OnEnter survives
        // for the next Tick instead of being wiped here.
        std::string stateName = std::move(*_pendingStateChange);
        std::any param = std::move(_pendingStateParam);
        _pendingStateChange.reset();
        _pendingStateParam.reset();
        ChangeState(stateName, param);
    }
    // A state entered just above gets its first Tick in this same call.
    if (CurrentState) CurrentState->Tick();
}

void StateMachine::Shutdown() {
    if (CurrentState) CurrentState->OnExit();
}

IState* StateMachine::GetStateByName(const std::string& stateName) const {
    auto it = _stateDictionary.find(stateName);
    return it == _stateDictionary.end() ? nullptr : it->second;
}

bool StateMachine::CheckCurrentState(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= _stateList.size())
        throw std::out_of_range("fsm: state index " + std::to_string(index) + " is outside the list");
    return CurrentState == _stateList[static_cast<std::size_t>(index)].get();
}

int StateMachine::GetCurrentStateIndex() const {
    for (std::size_t i = 0; i < _stateList.size(); ++i)
        if (_stateList[i].get() == CurrentState) return static_cast<int>(i);
    // Also the answer before the first change: Init refuses null entries, so a null CurrentState
    // matches none.
    return -1;
}

std::string StateMachine::CurrentStateName() const { return CurrentState ? CurrentState->ToString() : "null"; }

std::string StateMachine::PreviousStateName() const { return PreviousState ? PreviousState->ToString() : "null"; }

} // namespace KestinCommon
