/*
 * Checks FTPUtils::Download against FTP servers started inside the test, which serve files from a
 * temporary folder. An empty target returns the bytes in memory; a target path writes the file and
 * returns no bytes. The tests compare content byte by byte, then check that failed transfers raise
 * FtpError and leave the target folder unchanged, that proxy settings are ignored and that other
 * address schemes are refused.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/common/utils/FTPUtils.h"
#include "support/FtpServer.h"
#include "support/TestWorld.h"

using KestinCommon::FtpError;
using KestinCommon::FTPUtils;

namespace {

// Every byte value, CR and LF among them, so a text-mode transfer would
// show; past 16 KiB so it comes in several pieces.
std::string BinaryContent(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps by definition, so the fixed seed gives the same bytes on each
        // run.
        state = state * 1103515245u + 12345u;
        // The first 256 bytes are 0 to 255 in order; after that the top byte of the state is used,
        // since the low bits of such a generator repeat after short cycles.
        bytes[i] = static_cast<char>(i < 256 ? i : state >> 24);
    }
    return bytes;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // The directory iterator gives no fixed order, so the names are sorted before being compared.
    std::sort(names.begin(), names.end());
    return names;
}

class FTPUtilsTest : public ::testing::Test {
protected:
    // Runs after all members are constructed, so content is ready here although it is declared
    // last.
    void SetUp() override {
        served.Write("data.bin", content);
        std::filesystem::create_directories(served.path / "nested");
        served.Write("nested/small.txt", "line one\nline two\r\n");
    }

    testsupport::TempDir served;
    testsupport::TempDir local;
    // 102,407 bytes: the odd 7 makes the last piece a short one.
    const std::string content = BinaryContent(100 * 1024 + 7);
};

TEST_F(FTPUtilsTest, DownloadsTheBytesUnchangedToMemoryAndToAFile) {
    struct Case {
        const char* name;
        testsupport::FtpServer::Options server;
        std::string user, password;
    } cases[] = {
        {"anonymous", {}, "", ""},
        {"with a login", {"reader", "s3cret word", -1}, "reader", "s3cret word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FtpServer server(served.path.string(), c.server);
        ASSERT_TRUE(server.Running());

        auto bytes = FTPUtils::Download(server.Url("data.bin"), "", c.user, c.password);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);

        // A folder that is not there yet is made.
        const std::string target = local.File(std::string(c.name) + "/deeper/copy.bin");
        // With a target path the result is empty on success, because the data went to the file.
        EXPECT_FALSE(FTPUtils::Download(server.Url("data.bin"), target, c.user, c.password).has_value());
        std::ifstream in(target, std::ios::binary);
        std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written, content);
        // Each case has a folder of its own, so a leftover temporary file would show up in this
        // listing.
        EXPECT_EQ(FilesIn(std::filesystem::path(target).parent_path()), std::vector<std::string>{"copy.bin"})
            << "nothing is left beside the file";

        auto text = FTPUtils::Download(server.Url("nested/small.txt"), "", c.user, c.password);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(std::string(text->begin(), text->end()), "line one\nline two\r\n") << "line ends unchanged";
    }
}

TEST_F(FTPUtilsTest, AFailedTransferRaisesAndLeavesTheOldFileAsItWas) {
    const std::string target = local.File("kept.bin");
    local.Write("kept.bin", "the good old file");

    testsupport::FtpServer::Options cut;
    // 20,000 of the 102,407 bytes are sent, so the transfer breaks after data has already arrived.
    cut.cutAfterBytes = 20000;
    testsupport::FtpServer cutting(served.path.string(), cut);
    testsupport::FtpServer plain(served.path.string());
    testsupport::FtpServer guarded(served.path.string(), {"reader", "right", -1});
    ASSERT_TRUE(cutting.Running() && plain.Running() && guarded.Running());

    struct Case {
        const char* name;
        std::string url, user, password;
        const char* said; // in the error's text (the server's answer)
    } cases[] = {
        // curl stops at the broken data connection, before the server's 426.
        {"cut in the middle", cutting.Url("data.bin"), "", "", "bytes remaining"},
        {"no such file", plain.Url("missing.bin"), "", "", "550"},
        {"wrong password", guarded.Url("data.bin"), "reader", "wrong", "530"},
        {"no login where one is needed", guarded.Url("data.bin"), "", "", "530"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A try block is used instead of EXPECT_THROW because the error's text is checked too.
        try {
            FTPUtils::Download(c.url, target, c.user, c.password);
            ADD_FAILURE() << "a failed transfer must raise";
        } catch (const FtpError& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
        // The old content must survive, so the target may be replaced only once a transfer is
        // complete.
        EXPECT_EQ(local.Read("kept.bin"), "the good old file");
        EXPECT_EQ(FilesIn(local.path), std::vector<std::string>{"kept.bin"}) << "no partial file is left";
        EXPECT_THROW(FTPUtils::Download(c.url, "", c.user, c.password), FtpError) << "to memory too";
    }
}

TEST_F(FTPUtilsTest, AProxyNamedByTheEnvironmentIsNotUsed) {
    // Nothing listens there: a download through it would fail.
    struct ProxyGuard {
        // The variables must be set before the download starts; names is already filled here, as
        // members are initialised before the constructor body runs.
        ProxyGuard() {
            for (const char* name : names) ::setenv(name, "http://127.0.0.1:1", 1);
        }
        ~ProxyGuard() {
            for (const char* name : names) ::unsetenv(name);
        }
        const char* names[3] = {"ftp_proxy", "all_proxy", "ALL_PROXY"};
    } proxy;
    testsupport::FtpServer server(served.path.string());
    ASSERT_TRUE(server.Running());
    auto bytes = FTPUtils::Download(server.Url("data.bin"));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), content.size());
}

TEST_F(FTPUtilsTest, OnlyFtpAddressesAreFetched) {
    local.Write("secret.txt", "not for the network");
    // The file exists and can be read, so the error must come from the address scheme and not from
    // a missing file.
    EXPECT_THROW(FTPUtils::Download("file://" + local.File("secret.txt")), FtpError);
    // Nothing listens on port 1 of loopback.
    EXPECT_THROW(FTPUtils::Download("ftp://127.0.0.1:1/data.bin"), FtpError);
}

} // namespace
