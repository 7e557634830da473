// One frame over 1,000 updating components, beside its floor: the same 1,000
// Update calls on the very same components from a plain loop, so both touch
// the same memory and the difference is the frame loop's own cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"

namespace {

constexpr int objectCount = 1000;

struct Spinner : engine::Component {
    float angle = 0;
    void Update() override { angle += 0.5f; }
};

struct World {
    engine::Engine engine;
    std::vector<engine::Component*> components;
    World() {
        engine::Log::SetEchoToStderr(false);
        for (int i = 0; i < objectCount; ++i)
            components.push_back(engine.GetScene().CreateObject("spinner")->AddComponent<Spinner>());
        engine.Step(1.0 / 60); // the first frame runs the Starts
    }
};

void BM_PlainUpdateCalls(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        for (engine::Component* c : world.components) c->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_PlainUpdateCalls);

void BM_EngineFrame(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        world.engine.Step(1.0 / 60);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_EngineFrame);

// The fixed cost of a frame with nothing in it.
void BM_EmptyEngineFrame(benchmark::State& state) {
    engine::Engine engine;
    for (auto _ : state) engine.Step(1.0 / 60);
}
BENCHMARK(BM_EmptyEngineFrame);

} // namespace
