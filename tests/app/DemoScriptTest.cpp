#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/TestWorld.h"

namespace {

// The README's run command plays this script where there is no display; if
// the main screen changes under it, the run command breaks, so it is played
// here exactly as the run command does.
TEST(DemoScript, PlaysThroughAndLeavesItsScreenshots) {
    testsupport::TempDir dir;
    const std::string script = std::string(ZAVREL_ASSETS_DIR) + "/../scripts/demo.script";
    std::string command =
        "cd " + dir.path.string() + " && " + ZAVREL_BINARY + " --headless --data-dir data --script " + script + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);

    int screenshots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        if (entry.path().extension() != ".png") continue;
        ++screenshots;
        std::string head = dir.Read(entry.path().filename().string()).substr(0, 8);
        EXPECT_EQ(head, "\x89PNG\r\n\x1a\n") << entry.path().filename();
    }
    EXPECT_GE(screenshots, 10);

    auto state = nlohmann::ordered_json::parse(dir.Read("state.json"));
    EXPECT_EQ(state["player"]["level"], 2);
    EXPECT_GT(state["player"]["money"].get<double>(), 0) << "two offers were collected";
    EXPECT_EQ(state["windows"][0]["name"], "MainUIWindow");
}

} // namespace
