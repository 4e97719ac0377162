/*
 * Opens libcurl at run time on first use and calls its functions through a table of pointers. A
 * wrapper in the curl namespace fetches the table, calls its pointer if set, and otherwise does
 * nothing or returns a failure such as CURLE_FAILED_INIT or null, so a missing library looks like
 * an ordinary curl error. The table is either complete or all null. The option and info functions
 * are the exception: they are handed out as raw pointers. ensureCurlInitialised belongs before the
 * first handle is made, so that libcurl's global setup runs once.
 */
#include "network/CurlSupport.h"

#include <dlfcn.h>

#include <mutex>
#include <type_traits>

#include "base/Log.h"

namespace qz::network {

namespace {

// Every libcurl function the engine calls, with its type: the table and its loading come from this one list.
#define QZ_CURL_FUNCTIONS(X)                                                                                           \
    X(global_init, CURLcode(long))                                                                                     \
    X(easy_init, CURL *())                                                                                             \
    X(easy_cleanup, void(CURL *))                                                                                      \
    X(easy_perform, CURLcode(CURL *))                                                                                  \
    X(easy_reset, void(CURL *))                                                                                        \
    X(easy_strerror, const char *(CURLcode))                                                                           \
    X(easy_setopt, CURLcode(CURL *, CURLoption, ...))                                                                  \
    X(easy_getinfo, CURLcode(CURL *, CURLINFO, ...))                                                                   \
    X(multi_init, CURLM *())                                                                                           \
    X(multi_cleanup, CURLMcode(CURLM *))                                                                               \
    X(multi_add_handle, CURLMcode(CURLM *, CURL *))                                                                    \
    X(multi_remove_handle, CURLMcode(CURLM *, CURL *))                                                                 \
    X(multi_perform, CURLMcode(CURLM *, int *))                                                                        \
    X(multi_timeout, CURLMcode(CURLM *, long *))                                                                       \
    X(multi_poll, CURLMcode(CURLM *, struct curl_waitfd[], unsigned int, int, int *))                                  \
    X(multi_info_read, CURLMsg *(CURLM *, int *))                                                                      \
    X(multi_wakeup, CURLMcode(CURLM *))                                                                                \
    X(multi_strerror, const char *(CURLMcode))                                                                         \
    X(slist_append, curl_slist *(curl_slist *, const char *))                                                          \
    X(slist_free_all, void(curl_slist *))

struct Functions {
// X(easy_init, CURL *()) becomes a null pointer field easy_init of type CURL *(*)().
#define QZ_CURL_FIELD(name, type) std::add_pointer_t<type> name{nullptr};
    QZ_CURL_FUNCTIONS(QZ_CURL_FIELD)
#undef QZ_CURL_FIELD
};

constexpr const char *kUnavailable = "libcurl could not be loaded";

// Loaded once and kept for the life of the process (libcurl's global state is never torn down).
const Functions &functions() {
    static Functions loaded;
    static std::once_flag once;
    // Concurrent first callers wait here until loading ends. A failed load also counts as done, so
    // it is logged once and not retried. Afterwards the table is only read and needs no lock.
    std::call_once(once, []() {
        // RTLD_NOW makes an unresolved dependency fail here and not in the middle of a transfer;
        // RTLD_LOCAL keeps libcurl's symbols from resolving those of libraries loaded later.
        void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            QZ_LOGE("HTTP is unavailable: %s (%s)", kUnavailable, dlerror());
            return;
        }
        // Filled apart from loaded, so a library that lacks one function leaves the whole table
        // null instead of half usable.
        Functions found;
        bool complete = true;
// The field easy_init is looked up as "curl_easy_init". One miss makes complete false for good.
#define QZ_CURL_LOAD(name, type)                                                                                       \
    found.name = reinterpret_cast<std::add_pointer_t<type>>(dlsym(library, "curl_" #name));                        \
    complete = complete && found.name != nullptr;
        QZ_CURL_FUNCTIONS(QZ_CURL_LOAD)
#undef QZ_CURL_LOAD
        if (!complete) {
            QZ_LOGE("HTTP is unavailable: the loaded libcurl lacks a function the engine calls");
            return;
        }
        loaded = found;
    });
    return loaded;
}

// Extracts the return type of a table field. The primary template is left undefined, so a field
// with a C ellipsis, such as easy_setopt, does not compile with callLoaded.
template <typename Member>
struct LoadedResult;
template <typename R, typename... A>
struct LoadedResult<R (*Functions::*)(A...)> {
    using type = R;
};

// Calls the loaded function of the table's field `Field` with `args`; `absent` is the answer when libcurl could
// not be loaded.
template <auto Field, typename... Args>
typename LoadedResult<decltype(Field)>::type callLoaded(typename LoadedResult<decltype(Field)>::type absent,
                                                          Args... args) {
    // The first call through here loads the library. The type of absent comes from Field alone, so
    // nullptr or an error code converts to the function's own return type.
    auto *f = functions().*Field;
    return f != nullptr ? f(args...) : absent;
}

} // namespace

void ensureCurlInitialised() {
    static std::once_flag once;
    // This flag must stay separate from the one in functions(), which global_init enters from
    // inside this lambda; sharing one would deadlock. Without libcurl this does nothing, and
    // easy_init later returns null.
    std::call_once(once, []() { curl::global_init(CURL_GLOBAL_ALL); });
}

namespace curl {

CURLcode global_init(long flags) { return callLoaded<&Functions::global_init>(CURLE_FAILED_INIT, flags); }
CURL *easy_init() { return callLoaded<&Functions::easy_init>(nullptr); }
// Void functions have no value to give as absent, so they test the pointer themselves and do
// nothing without libcurl.
void easy_cleanup(CURL *easy) {
    if (auto *f = functions().easy_cleanup) f(easy);
}
CURLcode easy_perform(CURL *easy) { return callLoaded<&Functions::easy_perform>(CURLE_FAILED_INIT, easy); }
void easy_reset(CURL *easy) {
    if (auto *f = functions().easy_reset) f(easy);
}
// Without libcurl the text is kUnavailable whatever the code, even for CURLE_OK.
const char *easy_strerror(CURLcode code) { return callLoaded<&Functions::easy_strerror>(kUnavailable, code); }
CURLM *multi_init() { return callLoaded<&Functions::multi_init>(nullptr); }
CURLMcode multi_cleanup(CURLM *multi) { return callLoaded<&Functions::multi_cleanup>(CURLM_INTERNAL_ERROR, multi); }
CURLMcode multi_add_handle(CURLM *multi, CURL *easy) {
    return callLoaded<&Functions::multi_add_handle>(CURLM_INTERNAL_ERROR, multi, easy);
}
CURLMcode multi_remove_handle(CURLM *multi, CURL *easy) {
    return callLoaded<&Functions::multi_remove_handle>(CURLM_INTERNAL_ERROR, multi, easy);
}
// When libcurl is absent the output parameter is not written, here and in multi_timeout,
// multi_poll and multi_info_read, so check the result before reading it.
CURLMcode multi_perform(CURLM *multi, int *running) {
    return callLoaded<&Functions::multi_perform>(CURLM_INTERNAL_ERROR, multi, running);
}
CURLMcode multi_timeout(CURLM *multi, long *milliseconds) {
    return callLoaded<&Functions::multi_timeout>(CURLM_INTERNAL_ERROR, multi, milliseconds);
}
CURLMcode multi_poll(CURLM *multi, struct curl_waitfd extra[], unsigned int count, int timeoutMs, int *ready) {
    return callLoaded<&Functions::multi_poll>(CURLM_INTERNAL_ERROR, multi, extra, count, timeoutMs, ready);
}
CURLMsg *multi_info_read(CURLM *multi, int *left) {
    return callLoaded<&Functions::multi_info_read>(nullptr, multi, left);
}
// Meant for another thread, to end a multi_poll that is waiting.
CURLMcode multi_wakeup(CURLM *multi) { return callLoaded<&Functions::multi_wakeup>(CURLM_INTERNAL_ERROR, multi); }
const char *multi_strerror(CURLMcode code) { return callLoaded<&Functions::multi_strerror>(kUnavailable, code); }
// Null means failure, and libcurl then leaves the old list allocated: keep the old pointer until
// the result is checked, or the list can no longer be freed.
curl_slist *slist_append(curl_slist *list, const char *text) {
    return callLoaded<&Functions::slist_append>(nullptr, list, text);
}
void slist_free_all(curl_slist *list) {
    if (auto *f = functions().slist_free_all) f(list);
}
// A C ellipsis cannot be forwarded by a wrapper, so the caller gets the pointer itself. It is null
// when libcurl could not be loaded and must be tested before the call; the same holds for
// getInfoFunction.
SetOption setOptionFunction() { return functions().easy_setopt; }
GetInfo getInfoFunction() { return functions().easy_getinfo; }

} // namespace curl

} // namespace qz::network
