#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/Task.h"
#include "engine/net/HttpClient.h"

namespace KestinCommon {

// Downloads over the engine's HTTP client, awaited from a routine; the
// frames go on while a request runs.
class WebUtils {
public:
    // Which https servers a download believes; by default the system's
    // certificate authorities, with the usual checks.
    static inline engine::CertificatePolicy Handler{};
    // Seconds of game time between attempts.
    static inline float RetryInternalInSec = 2.0f;

    // GETs `url` until a 200 answer comes and yields its body. Every failed
    // attempt (a connection error or any other status) is logged as an
    // error with the status, then tried again after RetryInternalInSec.
    // `onUpdate` sees the running request once per frame. With
    // `maxAttempts` above 0 it gives up after that many failures and yields
    // nothing; 0 retries for as long as the routine lives. Dropping the
    // routine (with its owner, say) cancels the request in flight.
    // Needs a running engine (std::logic_error otherwise).
    static engine::Task<std::optional<std::vector<std::uint8_t>>>
    DownloadFromUrl(std::string url, std::function<void(const engine::HttpRequest&)> onUpdate = nullptr,
                    int maxAttempts = 0);
};

} // namespace KestinCommon
