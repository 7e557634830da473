/*
 * Computes MD5 digests of files and byte ranges, compares and snaps floats, tests text for blanks
 * and turns bytes into valid UTF-8. Both hash functions feed the same small MD5 wrapper, so equal
 * bytes give equal text whether they come from disk or memory. The file version reads fixed-size
 * chunks through a descriptor that closes itself on every return or throw. No function keeps state
 * between calls.
 */
#include "game/common/utils/CommonUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <md5.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace KestinCommon {
namespace {

// libmd's MD5: small enough to build for the browser too.
class Md5 {
public:
    Md5() { MD5Init(&context); }
    void Add(const void* data, std::size_t size) {
        // An empty span may carry a null pointer, so nothing is passed on for size 0.
        if (size > 0) MD5Update(&context, static_cast<const std::uint8_t*>(data), size);
    }
    // Two lower-case hex digits per byte of the digest.
    std::string Hex() {
        std::uint8_t digest[MD5_DIGEST_LENGTH];
        // MD5Final ends the context, so Hex is called once, after the last Add.
        MD5Final(digest, &context);
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        text.reserve(MD5_DIGEST_LENGTH * 2);
        for (std::uint8_t byte : digest) {
            // High half first: 0xAF gives 'a', then 'f'.
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        return text;
    }

private:
    MD5_CTX context;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int value) : fd(value) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    // A copy would close the same descriptor twice.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd; }

private:
    int fd;
};

// Taking the error as an argument keeps its value while the message is built, which may itself
// change errno.
[[noreturn]] void ThrowReadError(const std::string& filePath, int error) {
    throw std::runtime_error("cannot read " + filePath + ": " + std::strerror(error));
}

} // namespace

std::string CommonUtils::ComputeHash(const std::string& filePath) {
    if (filePath.empty()) return {};
    FileDescriptor file(::open(filePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        // A missing file, or a path that runs through something other than a folder, counts as no
        // file. Other failures, such as denied access, throw.
        if (errno == ENOENT || errno == ENOTDIR) return {};
        ThrowReadError(filePath, errno);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) ThrowReadError(filePath, errno);
    // A folder is not a file.
    if (S_ISDIR(info.st_mode)) return {};
    Md5 md5;
    char buffer[64 * 1024];
    for (;;) {
        // A read may return fewer bytes than asked, so only 0 ends the loop. A read interrupted by
        // a signal is tried again.
        ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got > 0) {
            md5.Add(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            ThrowReadError(filePath, errno);
        }
    }
    return md5.Hex();
}

std::string CommonUtils::ComputeHash(std::span<const std::uint8_t> b) {
    Md5 md5;
    md5.Add(b.data(), b.size());
    return md5.Hex();
}

bool CommonUtils::IsNullOrAllSpace(std::string_view str) {
    for (char c : str)
        if (c != ' ' && c != '\r') return false;
    return true;
}

// The comparison is strict: a value equal to the tolerance is not near, and NaN never is.
bool CommonUtils::IsNearZero(float f, float tolerance) { return std::fabs(f) < tolerance; }

bool CommonUtils::IsNear(float f1, float f2, float tolerance) { return std::fabs(f1 - f2) < tolerance; }

float CommonUtils::RoundStep(float t, float step) {
    // Avoids dividing by zero. Otherwise t = 5 with step 2 gives 2.5, rounded to 2, so the result
    // is 4.
    if (step == 0.0f) return t;
    // nearbyint rounds halves to even in the default rounding mode.
    return std::nearbyint(t / step) * step;
}

std::string CommonUtils::ToText(std::span<const std::uint8_t> data) {
    static constexpr char replacement[] = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(data.size());
    std::size_t i = 0;
    while (i < data.size()) {
        const std::uint8_t lead = data[i];
        if (lead < 0x80) {
            text += static_cast<char>(lead);
            ++i;
            continue;
        }
        // Continuation bytes and the range the second byte may take, so
        // overlong forms, surrogates and values past U+10FFFF are refused.
        std::size_t need = 0;
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) need = 1;
        else if (lead == 0xE0) need = 2, low = 0xA0;
        else if (lead >= 0xE1 && lead <= 0xEC) need = 2;
        else if (lead == 0xED) need = 2, high = 0x9F;
        else if (lead >= 0xEE && lead <= 0xEF) need = 2;
        else if (lead == 0xF0) need = 3, low = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF3) need = 3;
        else if (lead == 0xF4) need = 3, high = 0x8F;
        // Counts the lead byte from the start, so even a refused lead moves the loop forward by
        // one.
        std::size_t length = 1;
        bool complete = need > 0;
        for (std::size_t k = 1; k <= need; ++k) {
            if (i + k >= data.size()) {
                complete = false;
                break;
            }
            const std::uint8_t next = data[i + k];
            const bool fits = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
            if (!fits) {
                complete = false;
                break;
            }
            ++length;
        }
        // E2 82 41 needs two continuation bytes; 82 fits and 41 does not, so length is 2, one
        // replacement is written and 41 is then read as 'A'.
        if (complete) text.append(reinterpret_cast<const char*>(data.data() + i), length);
        else text += replacement;
        // A broken sequence is replaced once for all the bytes that began it well.
        i += length;
    }
    return text;
}

} // namespace KestinCommon
