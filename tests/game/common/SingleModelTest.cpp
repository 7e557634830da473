/*
 * Checks that SingleModel<T>::Instance() makes one object per type and per engine run, on first
 * use. The small models below count their constructions or living objects, and the tests compare
 * those counts and the returned addresses. The counters are globals that outlive a run, so a test
 * that reads one resets it right after opening its own run and before the first Instance() call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/runtime/RunContext.h"
#include "game/common/runtime/SingleModel.h"

namespace {

// A run of the test's own, as a new engine makes one: nothing made by an
// earlier test (or an earlier repetition) is seen.
struct FreshRun {
    engine::RunContext context;
    // Declared after the context, so it is built after it and destroyed before it; the scope
    // refers to the context for its whole life.
    engine::RunContext::Scope scope{context};
};

std::atomic<int> racedConstructions{0};

struct Raced : SingleModel<Raced> {
    Raced() {
        ++racedConstructions;
        // Widen the window in which a second thread could slip past the check.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};

struct Other : SingleModel<Other> {
    int value = 7;
};

std::atomic<int> flakyAttempts{0};
struct Flaky : SingleModel<Flaky> {
    Flaky() {
        if (++flakyAttempts == 1) throw std::runtime_error("first construction fails");
    }
};

TEST(SingleModel, RacingFirstReadsCreateOneInstance) {
    FreshRun run;
    racedConstructions = 0;
    constexpr int threadCount = 8;
    // Holds the threads until all eight have arrived, so their first reads overlap.
    std::barrier start(threadCount);
    std::vector<Raced*> seen(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes its own slot of a vector sized beforehand, so no lock is needed;
            // the joins come before the slots are read.
            seen[i] = &Raced::Instance();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(racedConstructions.load(), 1);
    for (Raced* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(SingleModel, EachTypeHasItsOwnInstance) {
    FreshRun run;
    Other& o = Other::Instance();
    EXPECT_EQ(&o, &Other::Instance());
    EXPECT_EQ(o.value, 7);
    EXPECT_NE(static_cast<void*>(&o), static_cast<void*>(&Raced::Instance()));
}

TEST(SingleModel, ThrowingConstructorLeavesItUnsetForTheNextTry) {
    FreshRun run;
    flakyAttempts = 0;
    // Attempt 1 throws and attempt 2 succeeds. The third call must find the finished object, which
    // keeps the count at 2.
    EXPECT_THROW(Flaky::Instance(), std::runtime_error);
    Flaky& second = Flaky::Instance();
    EXPECT_EQ(&second, &Flaky::Instance());
    EXPECT_EQ(flakyAttempts.load(), 2);
}

int livingCounted = 0;
struct Counted : SingleModel<Counted> {
    Counted() { ++livingCounted; }
    ~Counted() { --livingCounted; }
    int value = 7;
};

TEST(SingleModel, AnEngineRunHasItsOwnAndEndsThemWithIt) {
    FreshRun run;
    livingCounted = 0;
    Counted::Instance().value = 1;
    {
        engine::Engine first;
        Counted& inFirst = Counted::Instance();
        EXPECT_EQ(inFirst.value, 7) << "a run starts with a new one";
        inFirst.value = 2;
        // The outer run's object, holding 1, and this engine's own are both alive.
        EXPECT_EQ(livingCounted, 2);
    }
    EXPECT_EQ(livingCounted, 1) << "the run's own ended with its engine";
    {
        engine::Engine second;
        EXPECT_EQ(Counted::Instance().value, 7) << "nothing of the run before";
    }
    EXPECT_EQ(Counted::Instance().value, 1) << "the outer run's is untouched";
}

} // namespace
