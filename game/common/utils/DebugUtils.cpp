/*
 * Labels the calling thread and times a callback on the monotonic clock, so changes to the system
 * time do not distort the result.
 */
#include "game/common/utils/DebugUtils.h"

#include <unistd.h>

#include <atomic>
#include <chrono>

namespace KestinCommon {

namespace {

std::atomic<int> threadsSeen{0};

int ThisThreadNumber() {
    // The initialiser runs once per thread, so the shared counter rises only on a thread's first
    // call.
    thread_local const int number = ++threadsSeen;
    return number;
}

} // namespace

std::string DebugUtils::ThreadingInfo() {
    return "Managed:" + std::to_string(ThisThreadNumber()) + ", Native:" + std::to_string(::gettid());
}

long long DebugUtils::TimeMeasure(const std::function<void()>& doSomething) {
    auto start = std::chrono::steady_clock::now();
    // Calling an empty std::function would throw, so it is skipped.
    if (doSomething) doSomething();
    auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void DebugUtils::DrawRect(engine::Vec3, engine::Vec3, engine::Color) {}

void DebugUtils::DrawArrow(engine::Vec3, engine::Vec3, engine::Color, float, float) {}

} // namespace KestinCommon
