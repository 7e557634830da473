// A 300-element screen drawn offscreen at 720x1280, beside its floor in the
// same loop: the same pictures and fills copied by SDL itself, unrotated, at
// the sizes they are drawn at (BareCopies), and one opaque full-screen copy.
// Frame and floors take turns, so all see the same machine; `x_floor` is the
// measured time over the floor's, `x_copy` over the copy's.
#include <benchmark/benchmark.h>

#include <string>

#include "BareCopies.h"
#include "BesideFloor.h"

#include "engine/core/Log.h"
#include "engine/platform/sdl/OffscreenRenderer.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace {

// 20 panels, each with a background, an icon, a fill bar, a label and a
// badge, plus a grid of 200 small tiles: 300 graphics.
struct Screen {
    engine::Engine engine;
    engine::OffscreenRenderer renderer{720, 1280};
    engine::UISystem* ui = nullptr;

    Screen() {
        engine::Log::SetEchoToStderr(false);
        auto& scene = engine.GetScene();
        engine::SceneObject* root = scene.CreateObject("Canvas");
        root->AddComponent<engine::Canvas>();
        root->AddComponent<engine::CanvasScaler>();
        root->GetTransform().SetSizeDelta({720, 1280});

        for (int i = 0; i < 20; ++i) {
            engine::SceneObject* panel = root->CreateChild("panel" + std::to_string(i));
            auto& t = panel->GetTransform();
            t.SetSizeDelta({160, 70});
            t.SetAnchoredPosition({-270.0f + 180.0f * (i % 4), 560.0f - 80.0f * (i / 4)});
            panel->AddComponent<engine::Image>()->SetColor({0.2f, 0.4f, 0.8f, 1});
            engine::SceneObject* icon = panel->CreateChild("icon");
            icon->GetTransform().SetSizeDelta({40, 40});
            icon->GetTransform().SetAnchoredPosition({-50, 0});
            icon->GetTransform().SetLocalRotation(15.0f * i);
            icon->AddComponent<engine::Image>()->SetColor({1, 0.8f, 0.2f, 1});
            engine::SceneObject* bar = panel->CreateChild("bar");
            bar->GetTransform().SetSizeDelta({90, 10});
            bar->GetTransform().SetAnchoredPosition({20, -25});
            auto* fill = bar->AddComponent<engine::Image>();
            fill->SetType(engine::ImageType::Filled);
            fill->SetFillMethod(engine::FillMethod::Horizontal);
            fill->SetFillAmount(0.05f * i);
            engine::SceneObject* label = panel->CreateChild("label");
            label->GetTransform().SetSizeDelta({100, 30});
            label->GetTransform().SetAnchoredPosition({20, 10});
            auto* text = label->AddComponent<engine::Text>();
            text->SetText("$" + std::to_string(100 * i) + ".00");
            text->SetFontSize(20);
            engine::SceneObject* badge = panel->CreateChild("badge");
            badge->GetTransform().SetSizeDelta({16, 16});
            badge->GetTransform().SetAnchoredPosition({70, 28});
            badge->AddComponent<engine::Image>()->SetColor({0.9f, 0.1f, 0.1f, 1});
        }
        engine::SceneObject* grid = root->CreateChild("grid");
        grid->GetTransform().SetSizeDelta({700, 600});
        grid->GetTransform().SetAnchoredPosition({0, -300});
        auto* layout = grid->AddComponent<engine::GridLayoutGroup>();
        layout->cellSize = {60, 60};
        layout->spacing = {8, 8};
        for (int i = 0; i < 200; ++i) {
            engine::SceneObject* tile = grid->CreateChild("tile" + std::to_string(i));
            tile->AddComponent<engine::Image>()->SetColor({0.3f + 0.003f * i, 0.7f, 0.3f, 1});
        }
        ui = &engine::UISystem::Of(engine);
        ui->SetScreenSize({720, 1280});
        engine.Step(1.0 / 60);
    }
};

// Times `work` each iteration, then the floor made of the screen's list.
template <class F>
void BesideFloor(benchmark::State& state, Screen& screen, F work) {
    benchgame::BareCopies floor(screen.ui->LastDrawList(), 720, 1280);
    if (!floor.Ok()) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    benchgame::TimeBesideFloor(state, floor, work, [] {});
    state.counters["items"] = static_cast<double>(screen.ui->LastDrawList().items.size());
}

// The frame's UI work: layout run, the list built and drawn.
void BM_Screen300_LayoutBuildAndDraw(benchmark::State& state) {
    Screen screen;
    BesideFloor(state, screen, [&] {
        screen.ui->RunLayout();
        screen.ui->BuildDrawList();
        screen.renderer.Render(screen.ui->LastDrawList());
    });
}
BENCHMARK(BM_Screen300_LayoutBuildAndDraw)->Unit(benchmark::kMillisecond)->UseManualTime();

// The same list drawn again by the game's drawer, nothing else.
void BM_Screen300_DrawOnly(benchmark::State& state) {
    Screen screen;
    const engine::DrawList list = screen.ui->LastDrawList();
    BesideFloor(state, screen, [&] { screen.renderer.Render(list); });
}
BENCHMARK(BM_Screen300_DrawOnly)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
