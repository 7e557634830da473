#include "game/common/utils/WebUtils.h"

#include <stdexcept>

#include "engine/async/Awaiters.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"

namespace KestinCommon {

engine::Task<std::optional<std::vector<std::uint8_t>>>
WebUtils::DownloadFromUrl(std::string url, std::function<void(const engine::HttpRequest&)> onUpdate, int maxAttempts) {
    for (int attempt = 1;; ++attempt) {
        engine::Engine* engine = engine::Engine::Current();
        if (!engine) throw std::logic_error("DownloadFromUrl needs a running engine");
        engine::HttpRequestOptions options;
        options.certificates = Handler;
        // Held in this frame: dropping the routine drops it, which cancels the transfer.
        engine::HttpRequestHandle request = engine->Http().Get(url, options);
        while (!request->IsDone()) {
            if (onUpdate) onUpdate(*request.Get());
            co_await engine::NextFrame();
        }
        if (request->Outcome() == engine::HttpOutcome::Success && request->StatusCode() == 200) {
            const std::string& body = request->Body();
            co_return std::vector<std::uint8_t>(body.begin(), body.end());
        }
        // The client names the status of an error answer ("HTTP/1.1 404");
        // any other answer than 200 is named here.
        std::string error = request->Outcome() == engine::HttpOutcome::Success
                                ? "HTTP status " + std::to_string(request->StatusCode())
                                : request->Error();
        engine::Log::Error("DownloadFromUrl error " + error + " \n" + url);
        request = {};
        if (maxAttempts > 0 && attempt >= maxAttempts) co_return std::nullopt;
        co_await engine::WaitForSeconds(RetryInternalInSec);
    }
}

} // namespace KestinCommon
