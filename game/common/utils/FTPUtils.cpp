#include "game/common/utils/FTPUtils.h"

#include "engine/core/SharedLibrary.h"
#include "engine/net/CurlLibrary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

namespace KestinCommon {
namespace {

constexpr long stallSeconds = 100;

const engine::CurlLibrary& Curl() {
    try {
        return engine::CurlLibrary::Get();
    } catch (const engine::SharedLibraryError& e) {
        throw FtpError(std::string("FTP download failed: ") + e.what());
    }
}

struct EasyDeleter {
    void operator()(CURL* easy) const { Curl().easy_cleanup(easy); }
};

// Where the bytes go: memory, or a file descriptor (a write error is kept
// to be reported instead of curl's "failed writing received data").
struct Sink {
    std::vector<std::uint8_t>* memory = nullptr;
    int fd = -1;
    int writeError = 0;

    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
        auto* sink = static_cast<Sink*>(user);
        const std::size_t n = size * count;
        if (sink->memory) {
            sink->memory->insert(sink->memory->end(), data, data + n);
            return n;
        }
        std::size_t done = 0;
        while (done < n) {
            ssize_t wrote = ::write(sink->fd, data + done, n - done);
            if (wrote < 0) {
                if (errno == EINTR) continue;
                sink->writeError = errno;
                // Less than given ends the transfer.
                return 0;
            }
            done += static_cast<std::size_t>(wrote);
        }
        return n;
    }
};

void Transfer(const std::string& ftpUrl, const std::string& userName, const std::string& password, Sink& sink) {
    const engine::CurlLibrary& curl = Curl();
    std::unique_ptr<CURL, EasyDeleter> easy(curl.easy_init());
    if (!easy) throw FtpError("FTP download failed: no transfer handle");
    char error[CURL_ERROR_SIZE] = {};
    CURL* e = easy.get();
    curl.easy_setopt(e, CURLOPT_URL, ftpUrl.c_str());
    curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl.easy_setopt(e, CURLOPT_ERRORBUFFER, error);
    curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Passive: the client opens the data connection too (PASV/EPSV).
    curl.easy_setopt(e, CURLOPT_FTPPORT, nullptr);
    // Binary ("TYPE I"): the bytes as they are on the server.
    curl.easy_setopt(e, CURLOPT_TRANSFERTEXT, 0L);
    curl.easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    // An empty proxy also overrides the proxy variables of the environment.
    curl.easy_setopt(e, CURLOPT_PROXY, "");
    curl.easy_setopt(e, CURLOPT_BUFFERSIZE, 16384L);
    // A server that stops answering fails the call instead of holding the
    // thread for ever; a slow one that keeps sending is waited for.
    curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT, stallSeconds);
    curl.easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, stallSeconds);
    curl.easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.easy_setopt(e, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    if (!userName.empty() || !password.empty()) {
        curl.easy_setopt(e, CURLOPT_USERNAME, userName.c_str());
        curl.easy_setopt(e, CURLOPT_PASSWORD, password.c_str());
    }
    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Sink::Write);
    curl.easy_setopt(e, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl.easy_perform(e);
    if (sink.writeError != 0)
        throw FtpError(std::string("FTP download failed: cannot write: ") + std::strerror(sink.writeError));
    if (code != CURLE_OK) {
        long response = 0;
        curl.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response);
        std::string text = error[0] ? error : curl.easy_strerror(code);
        if (response != 0) text += " (server answered " + std::to_string(response) + ")";
        throw FtpError("FTP download failed: " + text);
    }
}

std::string TemporaryName(const std::string& savePath) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string name = savePath + ".part-";
    std::uint64_t bits = random();
    for (int i = 0; i < 12; ++i, bits >>= 4) name += digits[bits & 15];
    return name;
}

[[noreturn]] void ThrowFileError(const std::string& step, const std::string& path, int error) {
    throw FtpError("FTP download failed: cannot " + step + " " + path + ": " + std::strerror(error));
}

} // namespace

std::optional<std::vector<std::uint8_t>> FTPUtils::Download(const std::string& ftpUrl, const std::string& savePath,
                                                            const std::string& userName, const std::string& password) {
    if (savePath.empty()) {
        std::vector<std::uint8_t> bytes;
        Sink sink;
        sink.memory = &bytes;
        Transfer(ftpUrl, userName, password, sink);
        return bytes;
    }

    const std::filesystem::path target(savePath);
    if (target.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) ThrowFileError("create the folder of", savePath, ec.value());
    }
    // A name of our own beside the target, made exclusively: the rename
    // that puts it in place stays within one file system.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryName(savePath);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) ThrowFileError("create", temporary, errno);
    }
    if (fd < 0) ThrowFileError("create", temporary, EEXIST);

    struct Cleanup {
        int& fd;
        const std::string& path;
        bool keep = false;
        ~Cleanup() {
            if (fd >= 0) ::close(fd);
            if (!keep) ::unlink(path.c_str());
        }
    } cleanup{fd, temporary};

    Sink sink;
    sink.fd = fd;
    Transfer(ftpUrl, userName, password, sink);
    if (::fsync(fd) != 0) ThrowFileError("sync", temporary, errno);
    const int closing = ::close(fd);
    fd = -1;
    if (closing != 0) ThrowFileError("close", temporary, errno);
    if (::rename(temporary.c_str(), savePath.c_str()) != 0) ThrowFileError("replace", savePath, errno);
    cleanup.keep = true;
    // So the rename lasts through a crash of the machine.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

} // namespace KestinCommon
