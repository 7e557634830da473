#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameRunner.h"
#include "app/InstallPaths.h"
#include "app/UserFolders.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const zavrel::Environment env = zavrel::Environment::OfProcess();
    // An installed game finds its assets from its own prefix; a build, in its checkout.
    const std::string assets = zavrel::DefaultAssetsDir(zavrel::ExecutablePath(), ZAVREL_DEFAULT_ASSETS);
    // The default data folder is the desktop's (a relative XDG_DATA_HOME is ignored).
    zavrel::ParseResult parsed = zavrel::ParseCommandLine(args, assets, zavrel::DataHome(env), "");
    if (!parsed.error.empty()) {
        std::cerr << "zavrel: " << parsed.error << "\n\n" << zavrel::UsageText();
        return 2;
    }
    if (parsed.options.help) {
        std::cout << zavrel::UsageText();
        return 0;
    }
    if (parsed.options.version) {
        std::cout << "zavrel " ZAVREL_VERSION "\n";
        return 0;
    }
    return zavrel::RunGame(parsed.options, zavrel::FoldersForRun(args, assets, env));
}
