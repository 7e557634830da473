// Writes the list of what `zavrel --headless --frames 1` draws (a new
// player's first frame) for the bare SDL program (bench/floor/FloorList.h):
// the pictures at the sizes the game decodes them at, its texts and fills.
// bench/startup_time.sh runs it once, untimed, before timing either.
//
//   zavrel_floor_list OUT
#include <cstdio>
#include <memory>

#include "BootedGame.h"
#include "floor/FloorList.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zavrel_floor_list OUT\n");
        return 2;
    }
    engine::Log::SetEchoToStderr(false);
    benchgame::TempFolder data;
    engine::SetTextMeasurer(std::make_shared<engine::TtfTextMeasurer>());
    bool ok = false;
    {
        engine::Engine engine(engine::EngineOptions{ZAVREL_ASSETS_DIR, data.dir.string()});
        RegisterGameComponents(engine::ComponentRegistry::Global());
        auto ads = zavrel::plugin::DesktopAdPlugin::Install(/*closesByItself=*/true);
        LoadFirstScene(engine);
        engine.Step(1.0 / 60);
        benchgame::FloorList list(ZAVREL_ASSETS_DIR, benchgame::FloorList::Decode::AsTheGame);
        list.SetFrame(engine::UISystem::Of(engine).LastDrawList());
        ok = list.Write(argv[1]);
    }
    engine::SetTextMeasurer(nullptr);
    if (!ok) std::fprintf(stderr, "zavrel_floor_list: cannot write %s\n", argv[1]);
    return ok ? 0 : 1;
}
