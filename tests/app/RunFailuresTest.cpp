#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/TestWorld.h"

namespace {

struct Outcome {
    int code = -1;
    std::string output;
};

Outcome Zavrel(const std::string& arguments) {
    Outcome run;
    FILE* pipe = ::popen((std::string(ZAVREL_BINARY) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    int status = ::pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// What the command line is told to read must be a script file of sensible
// size: a folder read as an empty script, and /dev/zero without end.
TEST(RunFailures, ScriptsMustBeRegularFilesOfAtMostAMebibyte) {
    testsupport::TempDir dir;
    {
        std::ofstream big(dir.File("big.script"));
        for (int i = 0; i < 120'000; ++i) big << "frames 1\n";
    }
    struct Case {
        std::string path;
        const char* says;
    };
    for (const Case& c : {Case{dir.path.string(), "not a script file"}, Case{"/dev/zero", "not a script file"},
                          Case{dir.File("big.script"), "larger than 1024 KiB"}}) {
        SCOPED_TRACE(c.path);
        Outcome run = Zavrel("--script " + c.path + " --data-dir " + dir.File("data"));
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

// A screenshot that cannot be written whole (a full disk) fails the run.
TEST(RunFailures, AScreenshotThatIsNotWrittenFailsTheRun) {
    testsupport::TempDir dir;
    Outcome run = Zavrel("--headless --frames 3 --screenshot /dev/full --data-dir " + dir.File("data"));
    EXPECT_NE(run.code, 0);
    EXPECT_NE(run.output.find("Cannot write the screenshot '/dev/full'"), std::string::npos) << run.output;

    dir.Write("shot.script", "screenshot /dev/full\n");
    run = Zavrel("--script " + dir.File("shot.script") + " --data-dir " + dir.File("data"));
    EXPECT_EQ(run.code, 1) << run.output;
}

} // namespace
