// Addresses read by the page's own URL parser, the one its fetch() connects
// with (the WHATWG rules: IPv4 in dotted form, IPv6 in brackets, lower case).
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>

#include "engine/net/Url.h"

namespace engine {
namespace {

// "scheme\nhost", or empty when it does not parse; malloc'ed.
// clang-format off
EM_JS(char*, zavrel_url_parts, (const char* text), {
    let parts = "";
    try {
        const url = new URL(UTF8ToString(text));
        parts = url.protocol.replace(/:$/, "") + "\n" + url.hostname;
    } catch (e) {
        parts = "";
    }
    const size = lengthBytesUTF8(parts) + 1;
    const out = _malloc(size);
    stringToUTF8(parts, out, size);
    return out;
});
// clang-format on

} // namespace

std::optional<Url> Url::Parse(const std::string& text) {
    char* raw = zavrel_url_parts(text.c_str());
    std::string parts(raw);
    std::free(raw);
    const auto cut = parts.find('\n');
    if (cut == std::string::npos) return std::nullopt;
    Url url;
    url.scheme = parts.substr(0, cut);
    url.host = parts.substr(cut + 1);
    if (url.scheme != "http" && url.scheme != "https") return std::nullopt;
    if (url.host.empty()) return std::nullopt;
    return url;
}

} // namespace engine
#endif
