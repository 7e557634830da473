/*
 * Opens libcurl at run time, fills a table with its entry points, starts it once, and hands the
 * same table to each caller of Get.
 */
#include "engine/net/CurlLibrary.h"

#include "engine/core/SharedLibrary.h"

#include <memory>
#include <string>
#include <utility>

namespace engine {
namespace {

// The entry points and the library they point into, freed never.
struct Loaded {
    std::unique_ptr<SharedLibrary> library;
    CurlLibrary api;
};

const Loaded* Load() {
    // The soname this build's headers describe.
    auto library = std::make_unique<SharedLibrary>("libcurl.so.4");
    auto loaded = std::make_unique<Loaded>();
    CurlLibrary* curl = &loaded->api;
    // The compiler cannot check a symbol string against its member. Both must name the same
    // function, or calls go through the wrong signature.
    library->Bind(curl->global_init, "curl_global_init");
    library->Bind(curl->easy_init, "curl_easy_init");
    library->Bind(curl->easy_setopt, "curl_easy_setopt");
    library->Bind(curl->easy_getinfo, "curl_easy_getinfo");
    library->Bind(curl->easy_perform, "curl_easy_perform");
    library->Bind(curl->easy_cleanup, "curl_easy_cleanup");
    library->Bind(curl->easy_strerror, "curl_easy_strerror");
    library->Bind(curl->multi_init, "curl_multi_init");
    library->Bind(curl->multi_add_handle, "curl_multi_add_handle");
    library->Bind(curl->multi_remove_handle, "curl_multi_remove_handle");
    library->Bind(curl->multi_perform, "curl_multi_perform");
    library->Bind(curl->multi_info_read, "curl_multi_info_read");
    library->Bind(curl->multi_cleanup, "curl_multi_cleanup");
    library->Bind(curl->slist_append, "curl_slist_append");
    library->Bind(curl->slist_free_all, "curl_slist_free_all");
    library->Bind(curl->url, "curl_url");
    library->Bind(curl->url_cleanup, "curl_url_cleanup");
    library->Bind(curl->url_set, "curl_url_set");
    library->Bind(curl->url_get, "curl_url_get");
    library->Bind(curl->free, "curl_free");
    // Comes after the bindings, so a missing symbol is reported before curl has set anything up.
    // The error text belongs to curl and is copied into the exception before `library` is
    // destroyed.
    const CURLcode init = curl->global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) throw SharedLibraryError("libcurl cannot start: " + std::string(curl->easy_strerror(init)));
    loaded->library = std::move(library);
    // Giving up ownership means no destructor runs at exit, so the pointers stay valid.
    return loaded.release();
}

} // namespace

// The function-local static makes simultaneous first callers wait for a single Load.
const CurlLibrary& CurlLibrary::Get() {
    // A failed load leaves the static unset, so the next call tries again.
    static const Loaded* loaded = Load();
    return loaded->api;
}

} // namespace engine
