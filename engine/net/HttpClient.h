#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/Awaiters.h"

namespace engine {

struct CurlLibrary;

enum class HttpOutcome { InProgress, Success, ConnectionError, ProtocolError, Cancelled };

struct HttpHeader {
    std::string name;
    std::string value;
};

// What a request carries besides its body and content type.
// Bounds every request keeps to, so a server that stalls or floods cannot
// hold a request, or the game's memory, for ever.
struct HttpLimits {
    double connectTimeoutSeconds = 10;
    // The whole request, connection to last byte.
    double totalTimeoutSeconds = 60;
    // Fails a transfer slower than this many bytes a second for that long.
    long lowSpeedBytesPerSecond = 1;
    long lowSpeedSeconds = 20;
    // A response body past this fails cleanly instead of growing.
    std::size_t maxResponseBytes = 8 * 1024 * 1024;
};

// Which https servers a request believes.
struct CertificatePolicy {
    // A PEM file of the certificate authorities to trust instead of the
    // system's. Empty: the system's. Either way the server's certificate and
    // its name are checked; nothing here turns the checks off.
    std::string caFile;
};

struct HttpRequestOptions {
    // Sent as given, after the content type. A name must be an HTTP token
    // and a value one non-empty line: anything else is refused with
    // std::invalid_argument, so nothing can smuggle in a header of its own.
    std::vector<HttpHeader> headers;
    // Off: a 3xx answer is the request's answer (Success, with its status),
    // so the body never goes anywhere but the address given.
    bool followRedirects = true;
    CertificatePolicy certificates;
};

// One request's shared state. The client fills it in on the main thread while
// polling; callers read it or `co_await` it from a routine.
class HttpRequest {
public:
    bool IsDone() const { return outcome != HttpOutcome::InProgress; }
    HttpOutcome Outcome() const { return outcome; }
    long StatusCode() const { return statusCode; }
    // The client's error text for connection and protocol errors.
    const std::string& Error() const { return error; }
    const std::string& Body() const { return body; }
    // 0..1 of the download while it runs; 1 when done.
    double Progress() const { return progress; }
    const std::string& Url() const { return url; }

    auto operator co_await() const noexcept { return done.operator co_await(); }

private:
    friend class HttpClient;
    std::string url;
    HttpOutcome outcome = HttpOutcome::InProgress;
    long statusCode = 0;
    std::string error;
    std::string body;
    double progress = 0;
    Completion<void> done;
};

// Owning reference to a request: dropping it (say, with the routine that
// waits for it) cancels the transfer if it is still running.
class HttpRequestHandle {
public:
    HttpRequestHandle() = default;
    HttpRequestHandle(HttpRequestHandle&&) noexcept = default;
    HttpRequestHandle& operator=(HttpRequestHandle&& other) noexcept;
    ~HttpRequestHandle();

    HttpRequest* operator->() const { return request.get(); }
    const std::shared_ptr<HttpRequest>& Get() const { return request; }
    auto operator co_await() const noexcept { return request->operator co_await(); }

private:
    friend class HttpClient;
    HttpRequestHandle(class HttpClient* client, std::shared_ptr<HttpRequest> request);
    void Release();
    std::weak_ptr<bool> clientAlive;
    class HttpClient* client = nullptr;
    std::shared_ptr<HttpRequest> request;
};

// Non-blocking HTTP over libcurl's multi interface (in a browser, over the
// page's fetch: engine/net/fetch/). Poll() is called once per frame and never
// waits; name resolution runs on curl's own threads.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The body is sent as given with this content type.
    HttpRequestHandle Post(const std::string& url, std::string body, const std::string& contentType,
                           const HttpRequestOptions& options = {});
    // A form post of one text: URL-encoded as UTF-8, "application/x-www-form-urlencoded".
    HttpRequestHandle PostForm(const std::string& url, std::string_view text, const HttpRequestOptions& options = {});
    HttpRequestHandle Get(const std::string& url, const HttpRequestOptions& options = {});

    void Cancel(const std::shared_ptr<HttpRequest>& request);
    // For requests begun from now on.
    void SetLimits(const HttpLimits& value) { limits = value; }
    const HttpLimits& Limits() const { return limits; }
    void Poll();
    std::size_t ActiveCount() const { return transfers.size(); }

    // Form encoding: unreserved characters stay, space becomes '+', every
    // other byte of the UTF-8 text becomes %XX.
    static std::string FormEncode(std::string_view text);

private:
    struct Transfer;
    // What Post and Get hand the backend, its headers checked.
    struct Outgoing {
        const std::string& url;
        bool post = false;
        std::string body;        // a post's
        std::string contentType; // a post's
    };
    // std::invalid_argument for a header that cannot be sent as given.
    static void CheckHeaders(const HttpRequestOptions& options);
    // The backend's part of Post and Get: the request under way, or failed.
    HttpRequestHandle Start(Outgoing request, const HttpRequestOptions& options);
    // The handle of a request this client runs.
    HttpRequestHandle HandleOf(std::shared_ptr<HttpRequest> request);
    // Ends a request that will get no answer.
    static void EndCancelled(HttpRequest& request);
    // A request that ended before it began, as a connection error.
    HttpRequestHandle Failed(const std::string& url, const std::string& error);
    // libcurl's: the library and the multi handle come with the first request.
    bool Ready(std::string& error);
    std::unique_ptr<Transfer> NewTransfer(const std::string& url, std::string& error);
    HttpRequestHandle Begin(std::unique_ptr<Transfer> transfer, const HttpRequestOptions& options);
    void Finish(Transfer& transfer, int code);

    const CurlLibrary* curl = nullptr;
    void* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;
    HttpLimits limits;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace engine
