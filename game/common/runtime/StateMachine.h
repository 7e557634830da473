#pragma once
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/TypeName.h"
#include "game/common/runtime/IState.h"

namespace KestinCommon {

// A finite state machine over named states, at most one of each class.
// Changes are forced (at once) or pending (on the next Tick). The machine
// owns the states given to Init; its owner drives Tick once a frame. Main
// thread only.
class StateMachine {
public:
    using StateList = std::vector<std::unique_ptr<IState>>;

    explicit StateMachine(bool enableDebug = false, std::string name = "default");

    bool EnableDebug = false;
    const std::string& Name() const { return _name; }

    // Takes the states in order; each gets this machine as its FSM. Two with
    // the same name throw std::invalid_argument before anything changes.
    // Called again, it frees the earlier states and starts with no current
    // or previous state.
    void Init(StateList states);
    void Init(StateList states, const std::string& defaultState, const std::any& defaultStateParam = {});
    template <class T>
    void Init(StateList states, const std::any& defaultStateParam = {}) {
        Init(std::move(states), NameOf<T>(), defaultStateParam);
    }

    // An unknown name throws std::invalid_argument("fsm: Invalid state name " + name).
    void ForceChangeState(const std::string& stateName, const std::any& param = {});
    template <class T>
    void ForceChangeState(const std::any& param = {}) {
        ForceChangeState(NameOf<T>(), param);
    }
    // Throws std::out_of_range outside the list; keeps a pending change.
    void ForceChangeStateByIndex(int index, const std::any& param = {});
    // For the next Tick, replacing an earlier request.
    void PendingChangeState(const std::string& stateName, const std::any& param = {});
    template <class T>
    void PendingChangeState(const std::any& param = {}) {
        PendingChangeState(NameOf<T>(), param);
    }

    // Applies a pending change, then ticks the current state.
    void Tick();
    // Exits the current state, which stays current.
    void Shutdown();

    IState* GetStateByName(const std::string& stateName) const;
    // Null when none; std::bad_cast when the state of that name is not a T.
    template <class T>
    T* GetState() const {
        IState* state = GetStateByName(NameOf<T>());
        if (!state) return nullptr;
        T* typed = dynamic_cast<T*>(state);
        if (!typed) throw std::bad_cast();
        return typed;
    }
    // Its exact class, not a subclass.
    template <class T>
    bool CheckCurrentState() const {
        return CurrentState && typeid(*CurrentState) == typeid(T);
    }
    // Throws std::out_of_range outside the list.
    bool CheckCurrentState(int index) const;
    int GetCurrentStateIndex() const;
    template <class T>
    int GetStateIndex() const {
        for (std::size_t i = 0; i < _stateList.size(); ++i) {
            // The dynamic type of the state is what is asked.
            const IState& state = *_stateList[i];
            if (typeid(state) == typeid(T)) return static_cast<int>(i);
        }
        return -1;
    }

    IState* GetCurrentState() const { return CurrentState; }
    IState* GetPreviousState() const { return PreviousState; }
    // "null" when there is none.
    std::string CurrentStateName() const;
    std::string PreviousStateName() const;
    const StateList& States() const { return _stateList; }
    bool HasPendingChange() const { return _pendingStateChange.has_value(); }

    // (previous state, new state) after every change; previous is null on the first.
    engine::Event<IState*, IState*> OnStateChanged;

private:
    template <class T>
    static std::string NameOf() {
        return engine::SimpleTypeName(typeid(T));
    }
    void ChangeState(const std::string& stateName, const std::any& param);

    std::string _name;
    std::unordered_map<std::string, IState*> _stateDictionary;
    StateList _stateList;
    std::optional<std::string> _pendingStateChange;
    std::any _pendingStateParam;
    IState* CurrentState = nullptr;
    IState* PreviousState = nullptr;
};

} // namespace KestinCommon
