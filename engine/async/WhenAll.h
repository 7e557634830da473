#pragma once
#include <cstddef>
#include <vector>

#include "engine/async/Task.h"

namespace engine {

// Waiting for several routines at once. Each task runs as a routine of its
// own on the scheduler running the caller, started in order right away (so
// each runs up to its first wait before the next begins); the awaiting
// routine resumes in the step after the condition holds. Dropping the
// awaiting routine (its owner destroyed, Stop) stops the tasks still running.
// Throws std::logic_error when awaited outside a routine.

// Resumes once every task has ended. The first exception is rethrown, after
// stopping the tasks still running. A task stopped from outside counts as
// ended.
Task<void> WhenAll(std::vector<Task<void>> tasks);

// Resumes once the first task ends (or is stopped from outside), with its
// index; the others are stopped. Its exception, if it threw, is rethrown
// instead. With no tasks, throws
// std::invalid_argument.
Task<std::size_t> WhenAny(std::vector<Task<void>> tasks);

} // namespace engine
