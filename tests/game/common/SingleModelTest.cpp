/*
 * Exercises the on-demand creation in SingleModel: one instance under racing first reads, a
 * separate one for each derived type, and a new try after a constructor that threw.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "game/common/runtime/SingleModel.h"

namespace {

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
    constexpr int threadCount = 8;
    // Releases the eight threads together, so that their first reads overlap instead of following
    // the order in which the threads started.
    std::barrier start(threadCount);
    std::vector<Raced*> seen(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Threads write to different elements of a vector sized beforehand, so no lock is
            // needed; the joins make the writes visible to the checks.
            seen[i] = &Raced::Instance();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(racedConstructions.load(), 1);
    for (Raced* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(SingleModel, EachTypeHasItsOwnInstance) {
    Other& o = Other::Instance();
    EXPECT_EQ(&o, &Other::Instance());
    EXPECT_EQ(o.value, 7);
    EXPECT_NE(static_cast<void*>(&o), static_cast<void*>(&Raced::Instance()));
}

TEST(SingleModel, ThrowingConstructorLeavesItUnsetForTheNextTry) {
    EXPECT_THROW(Flaky::Instance(), std::runtime_error);
    Flaky& second = Flaky::Instance();
    EXPECT_EQ(&second, &Flaky::Instance());
    // Two attempts: one threw, one succeeded, and the read above constructed nothing.
    EXPECT_EQ(flakyAttempts.load(), 2);
}

} // namespace
