/*
 * Checks the order in which a run context destroys its objects, and which context is current as
 * engines and scopes nest. The helper types log their destruction to one shared list, which the
 * first test compares whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/runtime/RunContext.h"

namespace {

std::vector<std::string> ended;

template <int N>
struct Part {
    ~Part() { ended.push_back("part" + std::to_string(N)); }
};

// Uses the part made before it, in its constructor and its destructor.
struct User {
    User() { engine::RunContext::Current().Get<Part<1>>(); }
    ~User() {
        ended.push_back("user");
        // Part<1> must still be alive here; a replacement made now would log a second "part1".
        engine::RunContext::Current().Get<Part<1>>();
    }
};

// Asks for something new while it goes.
struct Late {
    ~Late() {
        ended.push_back("late");
        // Part<2> is first made here, in the middle of Clear, which must therefore also end
        // objects added while it runs.
        engine::RunContext::Current().Get<Part<2>>();
    }
};

TEST(RunContext, ClearEndsTheNewestFirstAndWhatTheEndingMakes) {
    ended.clear();
    engine::RunContext context;
    // User and Late reach the context through Current(), so it has to be current before either is
    // made.
    engine::RunContext::Scope scope(context);
    context.Get<Late>();
    context.Get<User>(); // makes Part<1> first
    context.Clear();
    EXPECT_EQ(ended, (std::vector<std::string>{"user", "part1", "late", "part2"}));
    ended.clear();
    context.Get<Part<1>>();
    EXPECT_TRUE(ended.empty()) << "a cleared context makes anew";
}

TEST(RunContext, EachEngineIsCurrentForItsLifeAndNestsOverTheOneBefore) {
    engine::RunContext& outside = engine::RunContext::Current();
    {
        engine::Engine outer;
        EXPECT_EQ(&engine::RunContext::Current(), &outer.Context());
        {
            engine::RunContext scoped;
            engine::RunContext::Scope scope(scoped);
            EXPECT_EQ(&engine::RunContext::Current(), &scoped);
            // Destroyed before `scope` and `scoped`, in reverse order of declaration, so each
            // restores the one before it.
            engine::Engine inner;
            EXPECT_EQ(&engine::RunContext::Current(), &inner.Context());
        }
        EXPECT_EQ(&engine::RunContext::Current(), &outer.Context());
    }
    EXPECT_EQ(&engine::RunContext::Current(), &outside);
}

} // namespace
