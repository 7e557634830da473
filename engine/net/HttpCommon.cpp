/*
 * Takes a request from the caller to the backend's Start and gives back an HttpRequestHandle. Get
 * and Post first check the headers and throw on a bad one, so Start sees only headers that passed;
 * PostForm encodes its text and goes on through Post. A handle keeps the request together with a
 * weak reference to the client's alive flag, and dropping it while the request runs cancels that
 * request. Where a request is ended here, outcome and error are written before done is set.
 */
#include "engine/net/HttpClient.h"

#include <algorithm>
#include <stdexcept>

// What every HTTP backend shares: the checks of what a request may carry,
// Post and Get up to the backend's Start, the handles, form encoding.
namespace engine {
namespace {

// RFC 9110 token characters.
bool IsTokenChar(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

void CheckHeader(const HttpHeader& header) {
    if (header.name.empty() || !std::all_of(header.name.begin(), header.name.end(),
                                            [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); }))
        throw std::invalid_argument("HTTP header name is not a token");
    // curl reads "Name:" as "drop this header", so an empty value cannot be sent as given.
    if (header.value.empty()) throw std::invalid_argument("HTTP header value is empty");
    // A CR or LF would end the header line, and the rest of the value would be read as another
    // header.
    for (char c : header.value)
        if (c == '\r' || c == '\n' || c == '\0') throw std::invalid_argument("HTTP header value is not one line");
}

} // namespace

void HttpClient::CheckHeaders(const HttpRequestOptions& options) {
    for (const HttpHeader& header : options.headers) CheckHeader(header);
}

// clientAlive starts out expired, which keeps Release from calling the client; HandleOf puts the
// client's real flag in.
HttpRequestHandle::HttpRequestHandle(HttpClient* c, std::shared_ptr<HttpRequest> r)
    : clientAlive(std::weak_ptr<bool>()),
      client(c),
      request(std::move(r)) {}

HttpRequestHandle& HttpRequestHandle::operator=(HttpRequestHandle&& other) noexcept {
    if (this != &other) {
        // Cancels the request held so far if it still runs, before its place is taken.
        Release();
        clientAlive = std::move(other.clientAlive);
        client = other.client;
        request = std::move(other.request);
        other.client = nullptr;
    }
    return *this;
}

HttpRequestHandle::~HttpRequestHandle() { Release(); }

void HttpRequestHandle::Release() {
    // A handle may outlive its client, so the flag is tested before the pointer is followed. A
    // finished request is not cancelled.
    if (request && !request->IsDone() && client && !clientAlive.expired()) client->Cancel(request);
    request.reset();
    client = nullptr;
}

std::string HttpClient::FormEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The worst case is three characters for a byte.
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // High four bits, then low four: "a+b c" becomes "a%2Bb+c". The byte is unsigned,
            // which keeps both indexes within 0 to 15.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

HttpRequestHandle HttpClient::HandleOf(std::shared_ptr<HttpRequest> request) {
    HttpRequestHandle handle(this, std::move(request));
    handle.clientAlive = alive;
    return handle;
}

void HttpClient::EndCancelled(HttpRequest& request) {
    request.outcome = HttpOutcome::Cancelled;
    request.error = "cancelled";
    request.done.SetResult();
}

// The request comes back already done, so a caller handles it like one that failed later.
HttpRequestHandle HttpClient::Failed(const std::string& url, const std::string& error) {
    auto request = std::make_shared<HttpRequest>();
    request->url = url;
    request->outcome = HttpOutcome::ConnectionError;
    request->error = error;
    request->done.SetResult();
    return HandleOf(std::move(request));
}

HttpRequestHandle HttpClient::Post(const std::string& url, std::string body, const std::string& contentType,
                                   const HttpRequestOptions& options) {
    CheckHeaders(options);
    return Start({url, true, std::move(body), contentType}, options);
}

HttpRequestHandle HttpClient::Get(const std::string& url, const HttpRequestOptions& options) {
    CheckHeaders(options);
    return Start({url, false, {}, {}}, options);
}

HttpRequestHandle HttpClient::PostForm(const std::string& url, std::string_view text,
                                       const HttpRequestOptions& options) {
    return Post(url, FormEncode(text), "application/x-www-form-urlencoded", options);
}

} // namespace engine
