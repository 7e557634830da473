#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/CommandLine.h"

using zavrel::ParseCommandLine;

namespace {

zavrel::ParseResult Parse(std::vector<std::string> args, std::string xdg = "", std::string home = "/home/p") {
    return ParseCommandLine(args, "/shipped/assets", xdg, home);
}

TEST(CommandLine, DefaultsAndValues) {
    auto r = Parse({});
    ASSERT_EQ(r.error, "");
    EXPECT_FALSE(r.options.headless);
    EXPECT_EQ(r.options.assetsDir, "/shipped/assets");
    EXPECT_EQ(r.options.dataDir, "/home/p/.local/share/zavrel");
    EXPECT_DOUBLE_EQ(r.options.fixedDt, 1.0 / 60.0);
    EXPECT_FALSE(r.options.frames);

    EXPECT_EQ(Parse({}, "/xdg").options.dataDir, "/xdg/zavrel");

    r = Parse({"--headless", "--frames", "10", "--seconds=2.5", "--fixed-dt", "0.02", "--data-dir", "d", "--assets=a"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(*r.options.frames, 10);
    EXPECT_DOUBLE_EQ(*r.options.seconds, 2.5);
    EXPECT_DOUBLE_EQ(r.options.fixedDt, 0.02);
    EXPECT_EQ(r.options.dataDir, "d");
    EXPECT_EQ(r.options.assetsDir, "a");
}

TEST(CommandLine, BadInputIsNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    for (const Case& c : {Case{{"--bogus"}, "unknown option '--bogus'"},
                          Case{{"--frames"}, "--frames needs"},
                          Case{{"--frames", "ten"}, "'ten' is not a whole number"},
                          Case{{"--frames", "-1"}, "'-1' is not a whole number"},
                          Case{{"--seconds", "1s"}, "'1s' is not a number"},
                          Case{{"--seconds", "nan"}, "'nan' is not a number"},
                          Case{{"--fixed-dt", "0"}, "must be a number of seconds above 0"},
                          Case{{"--data-dir"}, "--data-dir needs a directory"},
                          Case{{"--headless=yes"}, "takes no value"}}) {
        auto r = Parse(c.args);
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    }
    EXPECT_NE(Parse({}, "", "").error, "");
}

// The real binary, as a player or a script starts it.
class ZavrelBinary : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("zavrel-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    int Run(const std::string& args, std::string* output = nullptr) {
        std::string command = std::string(ZAVREL_BINARY) + " " + args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string text;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        int status = ::pclose(pipe);
        if (output) *output = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path dir;
};

TEST_F(ZavrelBinary, HeadlessRunCreatesDataDirAndStops) {
    std::string out;
    EXPECT_EQ(Run("--headless --frames 10 --data-dir " + (dir / "fresh").string(), &out), 0) << out;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "fresh"));
    EXPECT_TRUE(std::filesystem::exists(dir / "fresh" / "zavrel.log"));
    EXPECT_NE(out.find("after 10 frames"), std::string::npos) << out;

    EXPECT_EQ(Run("--headless --seconds 1 --fixed-dt 0.1 --data-dir " + dir.string(), &out), 0);
    EXPECT_NE(out.find("after 10 frames"), std::string::npos) << out;
}

TEST_F(ZavrelBinary, BadOptionsExitWithTwo) {
    std::string out;
    EXPECT_EQ(Run("--no-such-thing", &out), 2);
    EXPECT_NE(out.find("unknown option"), std::string::npos);
    EXPECT_NE(out.find("Usage:"), std::string::npos);
    EXPECT_EQ(Run("--headless --frames 1 --assets " + (dir / "missing").string(), &out), 2);
    EXPECT_NE(out.find("is not a directory"), std::string::npos);

    std::filesystem::create_directories(dir);
    std::ofstream(dir / "file") << "x";
    EXPECT_EQ(Run("--headless --frames 1 --data-dir " + (dir / "file" / "sub").string(), &out), 2);
    EXPECT_NE(out.find("cannot create"), std::string::npos);
    EXPECT_EQ(Run("--help", &out), 0);
}

} // namespace

namespace {

TEST_F(ZavrelBinary, FirstRunLeavesAPlayerRecord) {
    std::string out;
    ASSERT_EQ(Run("--headless --seconds 1 --data-dir " + dir.string(), &out), 0) << out;
    std::ifstream in(dir / "PlayerData.json");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"level\": 1"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\"guideState\": 1"), std::string::npos);
}

TEST_F(ZavrelBinary, GarbageRecordIsKeptAsideAndTheGameStarts) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "PlayerData.json") << "{ this is not a record";
    std::string out;
    ASSERT_EQ(Run("--headless --seconds 1 --data-dir " + dir.string(), &out), 0) << out;
    bool keptAside = false;
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind("PlayerData.json.corrupt", 0) != 0) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        keptAside = text.str() == "{ this is not a record";
        EXPECT_NE(out.find(entry.path().filename().string()), std::string::npos) << "the error line names the file";
    }
    EXPECT_TRUE(keptAside) << out;
}

} // namespace
