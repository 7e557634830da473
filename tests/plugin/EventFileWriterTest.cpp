#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "plugin/EventFileWriter.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using zavrel::plugin::EventFileWriter;
using Writing = EventFileWriter::Writing;

// Each case on the writer's thread and as appended (the page's way).
class EventFileWriterTest : public ::testing::TestWithParam<Writing> {};

// A long play cannot fill the disk with events: past the size the file is
// kept as one old file and started anew; nothing is lost in between.
TEST_P(EventFileWriterTest, RotatesPastItsSizeKeepingOneOldFile) {
    testsupport::TempDir dir;
    {
        EventFileWriter writer(dir.path.string(), 200, GetParam());
        for (int i = 0; i < 50; ++i) writer.Append("analytics.jsonl", "{\"event\":" + std::to_string(i) + "}");
    }
    ASSERT_TRUE(fs::exists(dir.path / "analytics.jsonl.1"));
    EXPECT_LE(fs::file_size(dir.path / "analytics.jsonl"), 200u);
    EXPECT_LE(fs::file_size(dir.path / "analytics.jsonl.1"), 200u);
    EXPECT_FALSE(fs::exists(dir.path / "analytics.jsonl.2")) << "one old file only";
    const std::string last = dir.Read("analytics.jsonl");
    EXPECT_NE(last.find("{\"event\":49}\n"), std::string::npos) << "the newest line is in the live file";
    struct stat info {};
    ::stat((dir.path / "analytics.jsonl").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A link planted at an event file's name is not written through.
TEST_P(EventFileWriterTest, NeverWritesThroughALink) {
    testsupport::TempDir dir;
    dir.Write("victim.txt", "keep me");
    fs::create_symlink(dir.path / "victim.txt", dir.path / "errors.jsonl");
    {
        EventFileWriter writer(dir.path.string(), EventFileWriter::defaultMaxBytes, GetParam());
        writer.Append("errors.jsonl", "{\"error\":\"x\"}");
        writer.Flush();
    }
    EXPECT_EQ(dir.Read("victim.txt"), "keep me");
}

INSTANTIATE_TEST_SUITE_P(Writing, EventFileWriterTest, ::testing::Values(Writing::OnItsThread, Writing::AsAppended),
                         [](const auto& test) {
                             return test.param == Writing::OnItsThread ? "OnItsThread" : "AsAppended";
                         });

// Written as appended, a line is in its file before Append returns, made
// lines too: a page that is closed next keeps it.
TEST(EventFileWriterAsAppended, ALineIsInItsFileWhenAppendReturns) {
    testsupport::TempDir dir;
    EventFileWriter writer(dir.path.string(), EventFileWriter::defaultMaxBytes, Writing::AsAppended);
    writer.Append("analytics.jsonl", "{\"event\":1}");
    EXPECT_EQ(dir.Read("analytics.jsonl"), "{\"event\":1}\n");
    writer.Append("errors.jsonl", std::function<std::string()>([] { return std::string("{\"error\":2}"); }));
    EXPECT_EQ(dir.Read("errors.jsonl"), "{\"error\":2}\n");
}

} // namespace
