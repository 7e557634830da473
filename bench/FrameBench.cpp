// One frame over 1,000 updating components, beside the floor it is measured
// against: 1,000 plain virtual calls doing the same work.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace {

constexpr int objectCount = 1000;

struct Spinner : engine::Component {
    float angle = 0;
    void Update() override { angle += 0.5f; }
};

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
};
struct PlainSpinner : PlainBase {
    float angle = 0;
    void Update() override { angle += 0.5f; }
};

void BM_PlainVirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainBase>> items;
    for (int i = 0; i < objectCount; ++i) items.push_back(std::make_unique<PlainSpinner>());
    for (auto _ : state) {
        for (auto& item : items) item->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_PlainVirtualCalls);

void BM_EngineFrame(benchmark::State& state) {
    engine::Log::SetEchoToStderr(false);
    engine::Engine engine;
    for (int i = 0; i < objectCount; ++i) engine.GetScene().CreateObject("spinner")->AddComponent<Spinner>();
    engine.Step(1.0 / 60); // first frame runs the Starts
    for (auto _ : state) {
        engine.Step(1.0 / 60);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_EngineFrame);

} // namespace
