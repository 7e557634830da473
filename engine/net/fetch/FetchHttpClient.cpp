// HttpClient in a browser: each request is the page's fetch(), polled once a
// frame like curl's multi handle on the desktop. The browser checks the
// certificates itself, so CertificatePolicy has no say here; the limits are
// kept as far as a page sees them (the whole request's time and the body's
// size; fetch shows no connection phase).
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/net/HttpClient.h"

namespace engine {
namespace {

// The page keeps each request's state by its id until it is taken.
// clang-format off
EM_JS(int, zavrel_fetch_start, (const char* url, const char* method, const char* headers, const char* body,
                                int bodyLength, int follow, double timeoutMs, double maxBytes), {
    const all = Module.zavrelFetches || (Module.zavrelFetches = { next: 1, live: {} });
    const id = all.next++;
    const entry = { done: false, status: 0, error: "", body: new Uint8Array(0), received: 0, total: 0,
                    abort: new AbortController(), why: "" };
    all.live[id] = entry;
    const init = { method: UTF8ToString(method), headers: JSON.parse(UTF8ToString(headers)),
                   redirect: follow ? "follow" : "manual", signal: entry.abort.signal,
                   credentials: "omit", cache: "no-store" };
    if (bodyLength >= 0) init.body = HEAPU8.slice(body, body + bodyLength);
    const timer = setTimeout(() => { entry.why = "timed out"; entry.abort.abort(); }, timeoutMs);
    fetch(UTF8ToString(url), init).then(async (response) => {
        if (response.type === "opaqueredirect") throw new Error("the answer is a redirection, not followed");
        entry.status = response.status;
        entry.total = Number(response.headers.get("Content-Length")) || 0;
        if (entry.total > maxBytes) { entry.why = "too large"; throw new Error("too large"); }
        const chunks = [];
        if (response.body) {
            // Read in parts so that the limit is applied as bytes arrive: without a
            // Content-Length, total is 0 and the check above lets the answer through.
            const reader = response.body.getReader();
            for (;;) {
                const part = await reader.read();
                if (part.done) break;
                entry.received += part.value.length;
                // why is set before the abort because the catch below tells a too large body by
                // it, not by the exception. A body of exactly maxBytes passes.
                if (entry.received > maxBytes) { entry.why = "too large"; entry.abort.abort(); throw new Error("too large"); }
                chunks.push(part.value);
            }
        }
        const whole = new Uint8Array(entry.received);
        let at = 0;
        for (const c of chunks) { whole.set(c, at); at += c.length; }
        entry.body = whole;
    }).catch((e) => {
        entry.error = entry.why === "timed out" ? "the request timed out" : String((e && e.message) || e);
        entry.tooLarge = entry.why === "too large";
        entry.failed = true;
    }).finally(() => { clearTimeout(timer); entry.done = true; });
    return id;
});

// 0 running, 1 answered, 2 failed to connect, 3 failed as too large.
EM_JS(int, zavrel_fetch_state, (int id), {
    const e = Module.zavrelFetches.live[id];
    if (!e || !e.done) return 0;
    return e.failed ? (e.tooLarge ? 3 : 2) : 1;
});
// Stays 0 while the length is unknown. The cap is needed because the browser may unpack a
// compressed body, and received then outgrows Content-Length.
EM_JS(double, zavrel_fetch_progress, (int id), {
    const e = Module.zavrelFetches.live[id];
    return e && e.total > 0 ? Math.min(1, e.received / e.total) : 0;
});
// This and the next three read the entry unchecked, so they must be called before the id is
// forgotten, as Finish does.
EM_JS(int, zavrel_fetch_status, (int id), { return Module.zavrelFetches.live[id].status; });
EM_JS(int, zavrel_fetch_body_size, (int id), { return Module.zavrelFetches.live[id].body.length; });
// Writes no terminator; out needs room for as many bytes as zavrel_fetch_body_size tells.
EM_JS(void, zavrel_fetch_copy_body, (int id, char* out), { HEAPU8.set(Module.zavrelFetches.live[id].body, out); });
// The text is malloc'ed and the caller frees it.
EM_JS(char*, zavrel_fetch_error, (int id), {
    const text = Module.zavrelFetches.live[id].error || "";
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// A second call for the same id does nothing. After an abort the fetch's callbacks still hold the
// entry and finish on it, but it can no longer be found by id.
EM_JS(void, zavrel_fetch_forget, (int id, int abort), {
    const e = Module.zavrelFetches.live[id];
    if (!e) return;
    if (abort && !e.done) { e.why = "cancelled"; e.abort.abort(); }
    delete Module.zavrelFetches.live[id];
});
// clang-format on

} // namespace

// Ties the page's id to the request the handle shares. It stays in transfers until the request
// finishes, is cancelled or the client goes.
struct HttpClient::Transfer {
    int id = 0;
    std::shared_ptr<HttpRequest> request;
    // Copied at the start, so the error names the limit this request ran under.
    std::size_t maxResponseBytes = 0;
};

HttpClient::HttpClient() = default;

// Requests still running are aborted in the page and ended as cancelled, so that done is set for
// them too.
HttpClient::~HttpClient() {
    *alive = false;
    for (auto& t : transfers) {
        zavrel_fetch_forget(t->id, 1);
        EndCancelled(*t->request);
    }
    transfers.clear();
}

HttpRequestHandle HttpClient::Start(Outgoing out, const HttpRequestOptions& options) {
    nlohmann::json headers = nlohmann::json::object();
    if (out.post) headers["Content-Type"] = out.contentType;
    // Comes after contentType, so a "Content-Type" among the options replaces it; of two headers
    // spelled alike the last one counts.
    for (const HttpHeader& header : options.headers) headers[header.name] = header.value;
    auto t = std::make_unique<Transfer>();
    t->request = std::make_shared<HttpRequest>();
    t->request->url = out.url;
    t->maxResponseBytes = limits.maxResponseBytes;
    // A length of -1 means no body, while an empty POST passes 0 and sends a body of no bytes. The
    // page copies the strings and the body before this call returns, so the temporary from dump()
    // and out itself may go afterwards.
    t->id = zavrel_fetch_start(out.url.c_str(), out.post ? "POST" : "GET", headers.dump().c_str(), out.body.data(),
                               out.post ? static_cast<int>(out.body.size()) : -1, options.followRedirects ? 1 : 0,
                               limits.totalTimeoutSeconds * 1000, static_cast<double>(limits.maxResponseBytes));
    // Made before the move below, which leaves t null.
    HttpRequestHandle handle = HandleOf(t->request);
    transfers.push_back(std::move(t));
    return handle;
}

// Looks only among running transfers, so a request that has finished or was cancelled before keeps
// its outcome.
void HttpClient::Cancel(const std::shared_ptr<HttpRequest>& request) {
    auto it = std::find_if(transfers.begin(), transfers.end(), [&](const auto& t) { return t->request == request; });
    if (it == transfers.end()) return;
    zavrel_fetch_forget((*it)->id, 1);
    EndCancelled(*request);
    transfers.erase(it);
}

// Expects a state other than 0 and a transfer that Poll has already taken off the list.
void HttpClient::Finish(Transfer& t, int state) {
    HttpRequest& r = *t.request;
    if (state == 1) {
        r.statusCode = zavrel_fetch_status(t.id);
        r.body.resize(static_cast<std::size_t>(zavrel_fetch_body_size(t.id)));
        if (!r.body.empty()) zavrel_fetch_copy_body(t.id, r.body.data());
        // An error status still keeps its body: a 404 gives ProtocolError, "HTTP 404" and whatever
        // the server sent.
        if (r.statusCode >= 400) {
            r.outcome = HttpOutcome::ProtocolError;
            r.error = "HTTP " + std::to_string(r.statusCode);
        } else {
            r.outcome = HttpOutcome::Success;
            // Without a Content-Length the progress has been 0 until now.
            r.progress = 1;
        }
    } else {
        r.outcome = HttpOutcome::ConnectionError;
        if (state == 3) {
            r.error = "the response is larger than " + std::to_string(t.maxResponseBytes) + " bytes";
        } else {
            char* text = zavrel_fetch_error(t.id);
            r.error = text;
            std::free(text);
        }
    }
    // The page's entry goes once everything is copied out of it, and done is set last so that
    // whoever it wakes finds the result complete.
    zavrel_fetch_forget(t.id, 0);
    r.done.SetResult();
}

// i moves on only past a running transfer. With the second of three finished, erasing it brings
// the third to index 1, which is looked at next.
void HttpClient::Poll() {
    for (std::size_t i = 0; i < transfers.size();) {
        Transfer& t = *transfers[i];
        int state = zavrel_fetch_state(t.id);
        if (state == 0) {
            t.request->progress = zavrel_fetch_progress(t.id);
            ++i;
            continue;
        }
        // Taken off the list before Finish sets done, so code that reacts by starting or
        // cancelling requests does not meet this one in transfers.
        std::unique_ptr<Transfer> done = std::move(transfers[i]);
        transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(i));
        Finish(*done, state);
    }
}

} // namespace engine
#endif
