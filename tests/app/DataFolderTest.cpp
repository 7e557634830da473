#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& p) {
    struct stat info {};
    ::lstat(p.c_str(), &info);
    return info.st_mode & 0777;
}

// A run of the real game leaves a data folder only the player can read: the
// folder 0700 and every file in it 0600, made so from the start.
TEST(DataFolder, EverythingTheGameWritesIsPrivate) {
    testsupport::TempDir dir;
    const fs::path data = dir.path / "new" / "zavrel";
    const std::string command =
        std::string(ZAVREL_BINARY) + " --headless --frames 30 --data-dir " + data.string() + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ModeOf(data), 0700u);
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        SCOPED_TRACE(entry.path().filename().string());
        if (entry.is_directory()) {
            EXPECT_EQ(ModeOf(entry.path()), 0700u);
        } else {
            EXPECT_EQ(ModeOf(entry.path()), 0600u);
            ++files;
        }
    }
    EXPECT_GE(files, 3) << "the record, its log and the plug-in's files";
}

} // namespace
