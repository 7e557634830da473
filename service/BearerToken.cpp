/*
 * Holds one token and checks Authorization headers against it. FromFile reads a regular file and
 * hands the text to FromText, which trims it; if nothing is left the token is disabled and Accepts
 * refuses every header. Header values are trimmed as well, so a newline at the end of the file
 * does no harm.
 */
#include "service/BearerToken.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace feedback {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The result is a view into the caller's text, valid only as long as that text; all white space
// gives an empty view.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

// Every byte of the longer text is looked at, so the time taken says
// nothing about how much of the token was right.
bool ConstantTimeEquals(std::string_view given, std::string_view expected) {
    // Unequal lengths start at 1, because the missing bytes are read as 0 below and would
    // otherwise match real zero bytes. `volatile` keeps the compiler from ending the loop early.
    volatile unsigned char difference = given.size() == expected.size() ? 0 : 1;
    std::size_t length = std::max(given.size(), expected.size());
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char a = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        unsigned char b = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
        difference = difference | static_cast<unsigned char>(a ^ b);
    }
    return difference == 0;
}

} // namespace

BearerToken BearerToken::FromFile(const std::string& path, std::string& note) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since building the message may change errno.
        int error = errno;
        if (error == ENOENT) {
            note = "the token file " + path + " does not exist";
            return {};
        }
        throw std::runtime_error("cannot read the token file " + path + ": " + std::strerror(error));
    }
    struct stat info {};
    // Checks the opened descriptor, not the path, so it judges the very file that is read. A
    // directory can be opened for reading and is turned away here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw std::runtime_error("the token file " + path + " is not a file");
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        // A read interrupted by a signal (EINTR) is simply tried again.
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            int error = errno;
            ::close(fd);
            throw std::runtime_error("cannot read the token file " + path + ": " + std::strerror(error));
        }
    }
    ::close(fd);
    BearerToken token = FromText(text);
    if (!token.Enabled()) note = "the token file " + path + " is empty";
    return token;
}

BearerToken BearerToken::FromText(std::string_view text) {
    BearerToken token;
    token.token = std::string(Trim(text));
    return token;
}

bool BearerToken::Accepts(std::string_view authorization) const {
    if (token.empty()) return false;
    authorization = Trim(authorization);
    constexpr std::string_view scheme = "bearer";
    // "Bearer abc" has a space at index 6 and leaves "abc"; "Bearerabc" fails. A bare "Bearer " is
    // trimmed to six characters and fails the length test, which also keeps index 6 in range.
    if (authorization.size() <= scheme.size() || !EqualsIgnoringCase(authorization.substr(0, scheme.size()), scheme) ||
        !IsSpace(authorization[scheme.size()]))
        return false;
    return ConstantTimeEquals(Trim(authorization.substr(scheme.size())), token);
}

} // namespace feedback
