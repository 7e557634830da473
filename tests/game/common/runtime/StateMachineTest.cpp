/*
 * Drives a StateMachine through start-up, forced and pending changes, typed lookups and shutdown,
 * using small states that write each callback into one journal. A test hands a fresh list of
 * states to Init, calls the machine and compares the journal with the expected sequence. Two
 * orders matter: the old state exits before the new one enters, and a pending change is applied
 * inside Tick, before the new state ticks. Init with a start state already records an entry, so
 * tests about later behaviour clear the journal first.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Log.h"
#include "game/common/runtime/State.h"
#include "game/common/runtime/StateMachine.h"
#include "support/LogCapture.h"

using KestinCommon::IState;
using KestinCommon::State;
using KestinCommon::StateMachine;

namespace {

// What the states did, in order: "Idle.enter(3)", "Idle.exit", "Walk.tick".
struct Journal {
    // One list serves all the states of a test, so the order between different states is kept too.
    std::vector<std::string> lines;
};

// Self is only a tag that gives each state a base class of its own; the recorded name comes from
// ToString, so a subclass records under its own name.
template <class Self>
class Recorded : public State<Journal*> {
public:
    // The base keeps the pointer as Owner, through which the callbacks write. The state does not
    // own the journal, which must therefore outlive the machine holding the state.
    explicit Recorded(Journal* journal) : State<Journal*>(journal) {}
    void OnEnter(const std::any& param) override {
        // The parameter must be empty or hold exactly an int, since any_cast throws for another
        // type. Empty gives "Idle.enter()", 7 gives "Idle.enter(7)".
        std::string arg = param.has_value() ? std::to_string(std::any_cast<int>(param)) : "";
        Owner->lines.push_back(ToString() + ".enter(" + arg + ")");
    }
    void OnExit() override { Owner->lines.push_back(ToString() + ".exit"); }
    void Tick() override { Owner->lines.push_back(ToString() + ".tick"); }
};

class Idle : public Recorded<Idle> {
    using Recorded::Recorded;
};
class Walk : public Recorded<Walk> {
    using Recorded::Recorded;
};
class Jump : public Recorded<Jump> {
    using Recorded::Recorded;
};
// A subclass of Walk: its name is its own, and it is not "exactly Walk".
class Sprint : public Walk {
    using Walk::Walk;
};

// The machines are locals of the test bodies, so they are gone before the journal their states
// point to.
class StateMachineTest : public ::testing::Test {
protected:
    // Builds new states on each call, because Init takes the list over. The positions count: Idle
    // is 0, Walk 1 and Jump 2, and the index checks rely on that.
    StateMachine::StateList States() {
        StateMachine::StateList list;
        list.push_back(std::make_unique<Idle>(&journal));
        list.push_back(std::make_unique<Walk>(&journal));
        list.push_back(std::make_unique<Jump>(&journal));
        return list;
    }

    Journal journal;
    // A member, so it is already listening when the test body makes its first machine.
    testsupport::LogCapture capture;
};

TEST_F(StateMachineTest, StatesAreNamedByTheirClassAndKnowTheirMachine) {
    StateMachine fsm;
    fsm.Init(States());
    ASSERT_EQ(fsm.States().size(), 3u);
    EXPECT_EQ(fsm.States()[0]->ToString(), "Idle");
    EXPECT_EQ(fsm.States()[2]->ToString(), "Jump");
    for (const auto& state : fsm.States()) EXPECT_EQ(state->GetFSM(), &fsm);
    EXPECT_EQ(fsm.GetStateByName("Walk"), fsm.States()[1].get());
    EXPECT_EQ(fsm.GetStateByName("Fly"), nullptr);
    // Init without a start state enters nothing: the lookups work, but there is no current state,
    // so the names read "null" and the index is -1.
    EXPECT_EQ(fsm.CurrentStateName(), "null");
    EXPECT_EQ(fsm.PreviousStateName(), "null");
    EXPECT_EQ(fsm.GetCurrentStateIndex(), -1);
    EXPECT_FALSE(fsm.CheckCurrentState<Idle>());
}

TEST_F(StateMachineTest, ForcedChangeExitsEntersAndRaisesTheEvent) {
    StateMachine fsm;
    std::vector<std::pair<IState*, IState*>> changes;
    // Connected before Init, because entering the start state raises the event too. The result of
    // Connect is dropped here, and the subscription goes on after Detach.
    fsm.OnStateChanged.Connect([&](IState* from, IState* to) { changes.emplace_back(from, to); }).Detach();
    fsm.Init<Idle>(States(), 7);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"Idle.enter(7)"}));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, nullptr);
    EXPECT_EQ(fsm.GetPreviousState(), nullptr);
    // Before any previous state it says "null", like the current state's name.
    EXPECT_EQ(fsm.PreviousStateName(), "null");

    // The journal shows Idle leaving before Walk enters, and the event carries the same pair, old
    // state first.
    fsm.ForceChangeState<Walk>(2);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"Idle.enter(7)", "Idle.exit", "Walk.enter(2)"}));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].first, fsm.GetStateByName("Idle"));
    EXPECT_EQ(changes[1].second, fsm.GetStateByName("Walk"));
    EXPECT_EQ(fsm.CurrentStateName(), "Walk");
    EXPECT_EQ(fsm.PreviousStateName(), "Idle");
    EXPECT_EQ(fsm.GetCurrentStateIndex(), 1);
    EXPECT_TRUE(fsm.CheckCurrentState(1));
    EXPECT_FALSE(fsm.CheckCurrentState(0));
    EXPECT_TRUE(fsm.CheckCurrentState<Walk>());
}

TEST_F(StateMachineTest, ChangingToTheCurrentStateDoesNothing) {
    StateMachine fsm;
    int events = 0;
    fsm.OnStateChanged.Connect([&](IState*, IState*) { ++events; }).Detach();
    fsm.Init(States(), "Idle");
    journal.lines.clear();
    // The 5 is lost: Idle is already current, so it is not entered again with the new parameter.
    fsm.ForceChangeState("Idle", 5);
    fsm.ForceChangeStateByIndex(0);
    // A pending change to the current state is used up by Tick without exit or entry, which leaves
    // just the tick in the journal.
    fsm.PendingChangeState<Idle>();
    fsm.Tick();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"Idle.tick"}));
    // The one event comes from Init entering Idle.
    EXPECT_EQ(events, 1);
}

TEST_F(StateMachineTest, PendingChangeIsEnteredAndTickedInTheSameStep) {
    StateMachine fsm;
    fsm.Init(States(), "Idle");
    journal.lines.clear();
    fsm.PendingChangeState("Walk", 1);
    fsm.PendingChangeState("Jump", 2); // replaces the first
    EXPECT_TRUE(fsm.HasPendingChange());
    // Asking for a change moves nothing yet; Idle stays current until the next Tick.
    EXPECT_EQ(fsm.CurrentStateName(), "Idle");
    fsm.Tick();
    // Walk is neither entered nor left, since there is one pending slot and the later request took
    // it.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"Idle.exit", "Jump.enter(2)", "Jump.tick"}));
    EXPECT_FALSE(fsm.HasPendingChange());
    journal.lines.clear();
    fsm.Tick();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"Jump.tick"}));
}

TEST_F(StateMachineTest, ForcedChangeCancelsThePendingOneButAChangeByIndexKeepsIt) {
    StateMachine fsm;
    fsm.Init(States(), "Idle");
    fsm.PendingChangeState("Jump");
    fsm.ForceChangeState("Walk");
    EXPECT_FALSE(fsm.HasPendingChange());
    // Had the request for Jump outlived the forced change, this step would enter Jump.
    fsm.Tick();
    EXPECT_EQ(fsm.CurrentStateName(), "Walk");

    fsm.PendingChangeState("Jump");
    // A change by index leaves the request for Jump in place, so Idle is current only until the
    // next Tick.
    fsm.ForceChangeStateByIndex(0);
    EXPECT_EQ(fsm.CurrentStateName(), "Idle");
    fsm.Tick();
    EXPECT_EQ(fsm.CurrentStateName(), "Jump");
}

TEST_F(StateMachineTest, UnknownNamesAndBadIndicesThrowAndChangeNothing) {
    StateMachine fsm;
    // A failed Init leaves the machine usable: the same object is initialised again on the next
    // line.
    EXPECT_THROW(fsm.Init(States(), "Fly"), std::invalid_argument);
    fsm.Init(States(), "Idle");
    journal.lines.clear();
    // Caught by hand so that the message can be compared as well as the type.
    try {
        fsm.ForceChangeState("Fly");
        ADD_FAILURE() << "no throw";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "fsm: Invalid state name Fly");
    }
    // With three states the valid indices are 0 to 2. -1 is refused as well, although
    // GetCurrentStateIndex returns it for "none".
    EXPECT_THROW(fsm.ForceChangeStateByIndex(3), std::out_of_range);
    EXPECT_THROW(fsm.ForceChangeStateByIndex(-1), std::out_of_range);
    EXPECT_THROW((void)fsm.CheckCurrentState(3), std::out_of_range);
    EXPECT_EQ(fsm.CurrentStateName(), "Idle");
    EXPECT_TRUE(journal.lines.empty());

    // A bad pending name throws from the step, and is gone afterwards.
    fsm.PendingChangeState("Fly");
    EXPECT_THROW(fsm.Tick(), std::invalid_argument);
    EXPECT_FALSE(fsm.HasPendingChange());
    // Two steps but one "Idle.tick": the step that threw did not tick Idle, and this one no longer
    // meets the bad name.
    fsm.Tick();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"Idle.tick"}));
}

TEST_F(StateMachineTest, DuplicateNamesAreRefusedBeforeTheMachineChanges) {
    StateMachine fsm;
    fsm.Init(States(), "Walk");
    // Two objects of one class have the same name, so a lookup by name could not tell them apart.
    StateMachine::StateList twice;
    twice.push_back(std::make_unique<Jump>(&journal));
    twice.push_back(std::make_unique<Jump>(&journal));
    EXPECT_THROW(fsm.Init(std::move(twice)), std::invalid_argument);
    // The first list is whole and still current.
    EXPECT_EQ(fsm.States().size(), 3u);
    EXPECT_EQ(fsm.CurrentStateName(), "Walk");
    EXPECT_NE(fsm.GetStateByName("Idle"), nullptr);
}

TEST_F(StateMachineTest, TypedLookupsUseTheExactClass) {
    StateMachine fsm;
    StateMachine::StateList list;
    list.push_back(std::make_unique<Idle>(&journal));
    // Sprint derives from Walk and no plain Walk is listed, so a lookup that accepted subclasses
    // would return Sprint for Walk.
    list.push_back(std::make_unique<Sprint>(&journal));
    fsm.Init(std::move(list), "Sprint");
    EXPECT_NE(fsm.GetState<Idle>(), nullptr);
    EXPECT_EQ(fsm.GetState<Jump>(), nullptr);
    EXPECT_EQ(fsm.GetState<Sprint>(), fsm.States()[1].get());
    EXPECT_TRUE(fsm.CheckCurrentState<Sprint>());
    EXPECT_FALSE(fsm.CheckCurrentState<Walk>()); // a subclass does not count
    EXPECT_EQ(fsm.GetStateIndex<Sprint>(), 1);
    EXPECT_EQ(fsm.GetStateIndex<Walk>(), -1);
}

TEST_F(StateMachineTest, ShutdownExitsTheCurrentStateAndKeepsIt) {
    StateMachine fsm;
    fsm.Shutdown(); // nothing current: nothing happens
    fsm.Init(States(), "Jump");
    journal.lines.clear();
    fsm.Shutdown();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"Jump.exit"}));
    // Shutdown runs the exit callback but does not clear the current state.
    EXPECT_EQ(fsm.CurrentStateName(), "Jump");
}

TEST_F(StateMachineTest, DebugLogsEveryChangeWithAnEmptySlotForNoPreviousState) {
    // A machine built without arguments logs nothing, so the capture is still empty for the second
    // half.
    StateMachine quiet;
    quiet.Init(States(), "Idle");
    EXPECT_TRUE(capture.Texts().empty());

    // The second argument leads each logged line.
    StateMachine fsm(true, "hero");
    fsm.Init(States(), "Idle");
    fsm.ForceChangeState("Walk");
    // The first line has two spaces after "from": the log leaves the missing name empty, where
    // PreviousStateName would say "null".
    EXPECT_EQ(capture.Texts(),
              (std::vector<std::string>{"hero Change state from  to Idle", "hero Change state from Idle to Walk"}));
}

} // namespace
