#include <gtest/gtest.h>

#include "engine/net/Url.h"

namespace {

// The host as the HTTP client will connect to it, and whether that is this
// machine: the check must agree with where the request really goes.
TEST(Url, HostAndLoopbackAsTheClientReadsThem) {
    struct Case {
        const char* text;
        const char* host; // null: not an http(s) address
        bool loopback;
    } cases[] = {
        {"http://127.0.0.1:8765/api/feedback", "127.0.0.1", true},
        {"http://127.200.3.4/", "127.200.3.4", true},
        {"HTTP://LocalHost:80/", "localhost", true},
        {"http://[::1]:8080/", "[::1]", true},
        {"http://127.1/", "127.0.0.1", true},
        {"http://0x7f000001/", "127.0.0.1", true},
        {"https://feedback.example.com/api/feedback", "feedback.example.com", false},
        {"http://127.0.0.1.example.com/", "127.0.0.1.example.com", false},
        {"http://localhost.example.com/", "localhost.example.com", false},
        {"http://127.0.0.1@feedback.example.com/", "feedback.example.com", false},
        {"http://feedback.example.com#@127.0.0.1/", "feedback.example.com", false},
        {"http://128.0.0.1/", "128.0.0.1", false},
        {"http://[::2]/", "[::2]", false},
        {"ftp://127.0.0.1/", nullptr, false},
        {"127.0.0.1:8080/api/feedback", nullptr, false},
        {"", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = engine::Url::Parse(c.text);
        if (!c.host) {
            EXPECT_FALSE(url);
            continue;
        }
        ASSERT_TRUE(url);
        EXPECT_EQ(url->Host(), c.host);
        EXPECT_EQ(url->IsLoopback(), c.loopback);
    }
}

} // namespace
