#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace KestinCommon {

// A failed FTP transfer: the server refused, the connection broke, the file
// could not be written.
class FtpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FTPUtils {
public:
    // Fetches `ftpUrl` ("ftp://host:port/folder/file") with RETR: passive
    // mode, binary, no proxy; logged in with `userName` and `password` when
    // either is given, anonymously otherwise. Blocks the calling thread
    // until the transfer ends, so keep it off the main thread.
    //
    // With an empty `savePath` it yields the bytes. Otherwise it writes them
    // to `savePath` (its folder made when missing) and yields nothing: the
    // bytes go to a new file beside it that replaces `savePath` only once
    // the whole file has come, so a broken transfer leaves what was there.
    // FtpError when the transfer fails.
    static std::optional<std::vector<std::uint8_t>> Download(const std::string& ftpUrl,
                                                             const std::string& savePath = "",
                                                             const std::string& userName = "",
                                                             const std::string& password = "");
};

} // namespace KestinCommon
