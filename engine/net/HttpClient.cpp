/*
 * Runs HTTP requests over one libcurl multi handle without blocking. Start builds a Transfer, sets
 * its method and body, and passes it to Begin, which adds the common options and joins it to the
 * multi handle. Nothing moves until Poll, which drives the transfers, hands the finished ones to
 * Finish and updates the progress of the rest. A Transfer owns the curl side and goes when the
 * transfer ends, while its HttpRequest is shared with the caller's handle and can outlive it.
 */
#include "engine/net/HttpClient.h"

#include "engine/core/SharedLibrary.h"
#include "engine/net/CurlLibrary.h"

#include <algorithm>

namespace engine {
// Must stay at one address while curl runs it, since curl holds pointers to the object, its error
// buffer and its post body.
struct HttpClient::Transfer {
    const CurlLibrary* curl = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string requestBody;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::shared_ptr<HttpRequest> request;
    std::size_t maxResponseBytes = 0;
    bool tooLarge = false;

    // Returning less than was given makes curl end the transfer.
    static std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // Checked before the append, so the body never passes the limit: with 100 bytes allowed
        // and 90 held, a 16-byte piece is dropped whole. The flag lets Finish tell this from other
        // write errors.
        if (t->request->body.size() + n > t->maxResponseBytes) {
            t->tooLarge = true;
            return 0;
        }
        t->request->body.append(data, n);
        return n;
    }

    ~Transfer() {
        if (headers) curl->slist_free_all(headers);
        if (easy) curl->easy_cleanup(easy);
    }
};

HttpClient::HttpClient() = default;

// Each easy handle leaves the multi handle before its Transfer cleans it up, and the multi handle
// goes last.
HttpClient::~HttpClient() {
    *alive = false;
    for (auto& t : transfers) {
        curl->multi_remove_handle(static_cast<CURLM*>(multi), t->easy);
        EndCancelled(*t->request);
    }
    transfers.clear();
    if (multi) curl->multi_cleanup(static_cast<CURLM*>(multi));
}

// curl is set before multi, so a non-null multi means both are ready. A failure leaves multi null,
// and the next request tries again.
bool HttpClient::Ready(std::string& error) {
    if (multi) return true;
    try {
        curl = &CurlLibrary::Get();
    } catch (const SharedLibraryError& e) {
        error = e.what();
        return false;
    }
    multi = curl->multi_init();
    if (!multi) error = "libcurl cannot start a transfer";
    return multi != nullptr;
}

std::unique_ptr<HttpClient::Transfer> HttpClient::NewTransfer(const std::string& url, std::string& error) {
    if (!Ready(error)) return nullptr;
    auto t = std::make_unique<Transfer>();
    t->curl = curl;
    t->request = std::make_shared<HttpRequest>();
    t->request->url = url;
    t->easy = curl->easy_init();
    if (!t->easy) {
        error = "libcurl cannot start a transfer";
        return nullptr;
    }
    curl->easy_setopt(t->easy, CURLOPT_URL, url.c_str());
    return t;
}

HttpRequestHandle HttpClient::Begin(std::unique_ptr<Transfer> t, const HttpRequestOptions& options) {
    CURL* easy = t->easy;
    for (const HttpHeader& header : options.headers)
        t->headers = curl->slist_append(t->headers, (header.name + ": " + header.value).c_str());
    if (t->headers) curl->easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    if (!options.certificates.caFile.empty())
        curl->easy_setopt(easy, CURLOPT_CAINFO, options.certificates.caFile.c_str());
    t->maxResponseBytes = limits.maxResponseBytes;
    curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::AppendBody);
    curl->easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    // An announced length past the limit fails before the body comes.
    curl->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxResponseBytes));
    // curl takes whole milliseconds: 2.5 seconds becomes 2500.
    curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutSeconds * 1000));
    curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeoutSeconds * 1000));
    curl->easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    curl->easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    // Keeps curl from using signals for timeouts, which do not mix well with threads.
    curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Requests are rare; a kept-alive socket would only linger.
    curl->easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    curl->easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Keeps both the address and any redirect from reaching curl's other protocols, such as file.
    curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Poll gets from a finished easy handle back to its Transfer through this pointer.
    curl->easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl->multi_add_handle(static_cast<CURLM*>(multi), easy);
    HttpRequestHandle handle = HandleOf(t->request);
    // Only the owning pointer moves, so the addresses given to curl above stay valid even when the
    // vector grows.
    transfers.push_back(std::move(t));
    return handle;
}

HttpRequestHandle HttpClient::Start(Outgoing out, const HttpRequestOptions& options) {
    std::string error;
    auto t = NewTransfer(out.url, error);
    if (!t) return Failed(out.url, error);
    if (out.post) {
        // CURLOPT_POSTFIELDS does not copy, so the body is moved into the Transfer before its
        // address is taken, and must not change while curl sends it.
        t->requestBody = std::move(out.body);
        curl->easy_setopt(t->easy, CURLOPT_POST, 1L);
        curl->easy_setopt(t->easy, CURLOPT_POSTFIELDS, t->requestBody.data());
        // With the size given, curl does not look for a terminating zero, so a body may contain
        // zero bytes.
        curl->easy_setopt(t->easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->requestBody.size()));
        t->headers = curl->slist_append(t->headers, ("Content-Type: " + out.contentType).c_str());
    } else {
        curl->easy_setopt(t->easy, CURLOPT_HTTPGET, 1L);
    }
    return Begin(std::move(t), options);
}

void HttpClient::Cancel(const std::shared_ptr<HttpRequest>& request) {
    auto it = std::find_if(transfers.begin(), transfers.end(), [&](const auto& t) { return t->request == request; });
    // A request that has already finished is no longer listed and keeps its outcome.
    if (it == transfers.end()) return;
    curl->multi_remove_handle(static_cast<CURLM*>(multi), (*it)->easy);
    EndCancelled(*request);
    transfers.erase(it);
}

void HttpClient::Finish(Transfer& t, int code) {
    HttpRequest& r = *t.request;
    long status = 0;
    // Stays 0 when no response arrived, as after a failed connection.
    curl->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.statusCode = status;
    if (code != CURLE_OK) {
        r.outcome = HttpOutcome::ConnectionError;
        r.error = t.errorBuffer[0] ? t.errorBuffer : curl->easy_strerror(static_cast<CURLcode>(code));
        // An announced length past the limit gives CURLE_FILESIZE_EXCEEDED; an unannounced one is
        // caught in AppendBody. Both end with the same message and no partial body.
        if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.error = "the response is larger than " + std::to_string(t.maxResponseBytes) + " bytes";
            r.body.clear();
        }
    } else if (status >= 400) {
        // A 404 lands here with its body kept, while a 302 that was not followed counts as
        // Success.
        r.outcome = HttpOutcome::ProtocolError;
        r.error = "HTTP/1.1 " + std::to_string(status);
    } else {
        r.outcome = HttpOutcome::Success;
        r.progress = 1;
    }
    // Comes last, so whoever waits on the request finds its fields filled in.
    r.done.SetResult();
}

void HttpClient::Poll() {
    // Also covers a client that has sent nothing, whose curl and multi are still null.
    if (transfers.empty()) return;
    CURLM* m = static_cast<CURLM*>(multi);
    int running = 0;
    curl->multi_perform(m, &running);
    int queued = 0;
    while (CURLMsg* msg = curl->multi_info_read(m, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl->easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
        // Read before the handle is removed, because removal invalidates msg.
        int code = msg->data.result;
        curl->multi_remove_handle(m, msg->easy_handle);
        auto it = std::find_if(transfers.begin(), transfers.end(), [raw](const auto& t) { return t.get() == raw; });
        if (it == transfers.end()) continue;
        // Taken off the list before Finish, so the client no longer counts the request as active
        // when its completion is set.
        std::unique_ptr<Transfer> done = std::move(*it);
        transfers.erase(it);
        Finish(*done, code);
    }
    for (auto& t : transfers) {
        curl_off_t now = 0, total = 0;
        curl->easy_getinfo(t->easy, CURLINFO_SIZE_DOWNLOAD_T, &now);
        curl->easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        // The total is -1 while the length is unknown, and progress then keeps its last value.
        // With 512 of 2048 bytes in, it is 0.25.
        if (total > 0) t->request->progress = std::min(1.0, static_cast<double>(now) / static_cast<double>(total));
    }
}

} // namespace engine
