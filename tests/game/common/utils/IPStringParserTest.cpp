#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/async/Task.h"
#include "engine/runtime/Engine.h"
#include "game/common/utils/DateTimeFormat.h"
#include "game/common/utils/IPStringParser.h"

using KestinCommon::AddressFamily;
using KestinCommon::FormatError;
using KestinCommon::IPAddress;
using KestinCommon::IPEndPoint;
using KestinCommon::IPStringParser;

namespace {

// Restores the system's resolver after a test that replaced it.
struct LookupGuard {
    // The replacement lambdas capture a test's locals by reference. Left installed, they would
    // reach variables that no longer exist when a later test looks up a name.
    ~LookupGuard() { IPStringParser::SetHostLookup(nullptr); }
};

struct EndPointCase {
    const char* text;
    int defaultPort;
    const char* address; // as IPAddress::ToString writes it
    int port;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EndPointCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const EndPointCase& c, std::ostream* out) { *out << '"' << c.text << "\" default " << c.defaultPort; }

class IPStringParserReads : public ::testing::TestWithParam<EndPointCase> {};

TEST_P(IPStringParserReads, AddressAndPort) {
    const EndPointCase& c = GetParam();
    IPEndPoint endPoint = IPStringParser::Parse(c.text, c.defaultPort);
    EXPECT_EQ(endPoint.address.ToString(), c.address);
    EXPECT_EQ(endPoint.port, c.port);
}

// An address without brackets is taken whole when it is IPv6, so "::1" needs the default port,
// while "[::1]:443" brings its own. The expected text is the shortened form: 2001:db8:0:0:0:0:0:7
// reads back as 2001:db8::7. Blanks around the port are dropped, and 0 and 65535 are the ends of
// the accepted range.
INSTANTIATE_TEST_SUITE_P(Texts, IPStringParserReads,
                         ::testing::Values(EndPointCase{"1.2.3.4:80", -1, "1.2.3.4", 80},
                                           // The text's port wins over the default.
                                           EndPointCase{"1.2.3.4:80", 8080, "1.2.3.4", 80},
                                           EndPointCase{"1.2.3.4", 80, "1.2.3.4", 80},
                                           EndPointCase{"[::1]:443", -1, "::1", 443},
                                           EndPointCase{"::1", 80, "::1", 80}, EndPointCase{"[::1]", 21, "::1", 21},
                                           EndPointCase{"[2001:db8::7]:65535", -1, "2001:db8::7", 65535},
                                           EndPointCase{"2001:db8:0:0:0:0:0:7", 0, "2001:db8::7", 0},
                                           EndPointCase{"::ffff:10.0.0.1", 5, "::ffff:10.0.0.1", 5},
                                           EndPointCase{"10.0.0.1: 8080 ", -1, "10.0.0.1", 8080},
                                           EndPointCase{"0.0.0.0:0", -1, "0.0.0.0", 0}));

TEST(IPStringParser, RefusesWithTheseMessages) {
    struct Case {
        const char* name;
        const char* text;
        int defaultPort;
        // True when the text itself is malformed, which must give a FormatError. False marks a
        // blank text, a bad default or a missing port, which give std::invalid_argument.
        bool formatError;
        std::string message;
    } cases[] = {
        {"empty", "", -1, false, "Endpoint descriptor may not be empty."},
        {"blank", " \t\r\n", 80, false, "Endpoint descriptor may not be empty."},
        {"default port too large", "1.2.3.4", 65536, false, "Invalid default port '65536'"},
        {"default port negative", "1.2.3.4:80", -2, false, "Invalid default port '-2'"},
        {"no port", "1.2.3.4", -1, false, "No port specified: '1.2.3.4'"},
        {"no port for IPv6", "::1", -1, false, "No port specified: '::1'"},
        {"port too large", "1.2.3.4:65536", -1, true, "Invalid end point port '65536'"},
        {"port negative", "1.2.3.4:-1", -1, true, "Invalid end point port '-1'"},
        {"port not a number", "1.2.3.4:http", -1, true, "Invalid end point port 'http'"},
        {"port empty", "[::1]:", -1, true, "Invalid end point port ''"},
        {"not an IPv6 address", "1:2:3:4:5:6:7:8:9", 80, true, "Invalid IP address '1:2:3:4:5:6:7:8:9'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            IPStringParser::Parse(c.text, c.defaultPort);
            ADD_FAILURE() << "parsed";
        } catch (const FormatError& e) {
            EXPECT_TRUE(c.formatError) << e.what();
            EXPECT_EQ(e.what(), c.message);
        } catch (const std::invalid_argument& e) {
            EXPECT_FALSE(c.formatError) << e.what();
            EXPECT_EQ(e.what(), c.message);
        }
    }
    const char* null = nullptr;
    EXPECT_THROW(IPStringParser::Parse(null), std::invalid_argument);
}

TEST(IPStringParser, LooksNamesUpWithTheSystemResolver) {
    // From the hosts file: no server is asked.
    IPEndPoint local = IPStringParser::Parse("localhost:8080");
    EXPECT_EQ(local.port, 8080);
    const std::string address = local.address.ToString();
    // Which loopback address comes first depends on the machine's hosts file, so either family is
    // accepted. The rfind call with position 0 is a test for the prefix "127.".
    EXPECT_TRUE(address == "::1" || address.rfind("127.", 0) == 0) << address;
}

TEST(IPStringParser, ANameWithoutAddressesIsNotFound) {
    LookupGuard guard;
    std::vector<std::string> asked;
    // Records the names it is asked for and finds none, so the test can check both the error and
    // the number of lookups.
    IPStringParser::SetHostLookup([&](const std::string& host) {
        asked.push_back(host);
        return std::vector<IPAddress>{};
    });
    try {
        IPStringParser::Parse("nowhere.example:21");
        ADD_FAILURE() << "parsed";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "Host not found: nowhere.example");
    }
    // The port is read first: nothing is looked up for a text that fails anyway.
    EXPECT_THROW(IPStringParser::Parse("nowhere.example"), std::invalid_argument);
    EXPECT_THROW(IPStringParser::Parse("nowhere.example:x"), FormatError);
    // Three texts were parsed but just one name was asked for: the missing port and the bad port
    // "x" each stopped the parse before the lookup.
    EXPECT_EQ(asked, std::vector<std::string>{"nowhere.example"});
}

// The text is taken by value because the coroutine can outlive the call that starts it, and a
// reference could then dangle. The two pointers must stay valid until the routine ends. Errors are
// caught inside and handed out as text, so the test can compare them after stepping the engine.
engine::Task<void> ParseInRoutine(std::string text, std::optional<IPEndPoint>* out, std::string* error) {
    try {
        *out = co_await IPStringParser::ParseAsync(std::move(text));
    } catch (const std::exception& e) {
        *error = e.what();
    }
}

TEST(IPStringParser, ALookupFromARoutineRunsOffTheMainThreadWhileFramesGoOn) {
    LookupGuard guard;
    // A resolver that answers only when the test says so.
    std::mutex mutex;
    // The mutex guards answer and lookedUpOn, and this one condition variable serves both
    // directions: the resolver reports that it has started, and the test reports that it may
    // answer.
    std::condition_variable changed;
    bool answer = false;
    std::optional<std::thread::id> lookedUpOn;
    IPStringParser::SetHostLookup([&](const std::string& host) {
        std::unique_lock lock(mutex);
        lookedUpOn = std::this_thread::get_id();
        changed.notify_all();
        // The wait gives up the mutex, which lets the test read lookedUpOn and later set answer.
        // Since answer stays true afterwards, the second lookup passes straight through.
        changed.wait(lock, [&] { return answer; });
        if (host != "slow.example") return std::vector<IPAddress>{};
        // Two addresses are returned so that the test can tell that the first is the one used.
        return std::vector<IPAddress>{IPAddress::V4(192, 0, 2, 7), IPAddress::V4(192, 0, 2, 8)};
    });

    engine::Engine engine;
    std::optional<IPEndPoint> endPoint;
    std::string error;
    engine.StartRoutine(ParseInRoutine("slow.example:990", &endPoint, &error));
    {
        std::unique_lock lock(mutex);
        // Waits until the resolver has really been entered, so the frames below run while a lookup
        // is pending. The limit of 30 seconds turns a lookup that never starts into a failure
        // instead of a hang.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return lookedUpOn.has_value(); }));
    }
    EXPECT_NE(*lookedUpOn, std::this_thread::get_id());
    // The resolver has not answered; the frames still end.
    for (int i = 0; i < 30; ++i) engine.Step(1.0 / 60);
    EXPECT_FALSE(endPoint.has_value());

    {
        std::lock_guard lock(mutex);
        answer = true;
        changed.notify_all();
    }
    // How many frames the reply takes depends on thread timing, so the loop steps until a result
    // or an error arrives. The short sleep gives the other thread time, and 3000 rounds bound the
    // wait.
    for (int i = 0; i < 3000 && !endPoint && error.empty(); ++i) {
        engine.Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(endPoint.has_value()) << error;
    EXPECT_EQ(endPoint->ToString(), "192.0.2.7:990") << "the first address";

    // Errors reach the routine; a numeric address needs no lookup and no thread.
    endPoint.reset();
    engine.StartRoutine(ParseInRoutine("unknown.example:1", &endPoint, &error));
    for (int i = 0; i < 3000 && error.empty(); ++i) {
        engine.Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(error, "Host not found: unknown.example");
    // Cleared so that the last check can tell a new lookup from the earlier ones.
    lookedUpOn.reset();
    // The routine runs inside StartRoutine up to its first suspension. A numeric address never
    // suspends, so the result is there without a single Step.
    engine.StartRoutine(ParseInRoutine("[::1]:8443", &endPoint, &error));
    ASSERT_TRUE(endPoint.has_value()) << "done before the first frame";
    EXPECT_EQ(endPoint->ToString(), "[::1]:8443");
    EXPECT_FALSE(lookedUpOn.has_value());
}

TEST(IPAddress, ReadsOnlyNumericAddresses) {
    struct Case {
        const char* text;
        std::optional<std::string> read;
        AddressFamily family;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", AddressFamily::InterNetwork},
        {"[fe80::1]", "fe80::1", AddressFamily::InterNetworkV6},
        {"fe80::1%1", "fe80::1%1", AddressFamily::InterNetworkV6},
        {"localhost", std::nullopt, AddressFamily::InterNetwork},
        {"256.1.1.1", std::nullopt, AddressFamily::InterNetwork},
        {"1.2.3", std::nullopt, AddressFamily::InterNetwork},
        {"[]", std::nullopt, AddressFamily::InterNetwork},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<IPAddress> address = IPAddress::TryParse(c.text);
        ASSERT_EQ(address.has_value(), c.read.has_value());
        // Refused texts stop here, so the family in their rows is a filler that is not compared.
        if (!address) continue;
        EXPECT_EQ(address->ToString(), *c.read);
        EXPECT_EQ(address->family, c.family);
    }
}

} // namespace
