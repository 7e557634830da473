/*
 * Turns an address into a lowercase scheme and host, or nothing when libcurl rejects it, the host
 * is missing or the scheme is not http or https.
 */
#include "engine/net/Url.h"

#include "engine/net/CurlLibrary.h"

#include <algorithm>
#include <cctype>
#include <memory>

// Addresses read by libcurl's own parser, the one the desktop's client connects with.
namespace engine {
namespace {

// curl allocates the text, so it is copied and then released with curl's own free.
std::optional<std::string> Part(const CurlLibrary& curl, CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl.url_get(url, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl.free(text);
    return out;
}

std::string Lower(std::string text) {
    // Taken as unsigned char because tolower is undefined for the negative values that bytes past
    // 127 can become.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

std::optional<Url> Url::Parse(const std::string& text) {
    const CurlLibrary& curl = CurlLibrary::Get();
    std::unique_ptr<CURLU, decltype(curl.url_cleanup)> handle(curl.url(), curl.url_cleanup);
    if (!handle || curl.url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    auto scheme = Part(curl, handle.get(), CURLUPART_SCHEME);
    auto host = Part(curl, handle.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return std::nullopt;
    Url url;
    url.scheme = Lower(*scheme);
    if (url.scheme != "http" && url.scheme != "https") return std::nullopt;
    url.host = Lower(*host);
    return url;
}

} // namespace engine
