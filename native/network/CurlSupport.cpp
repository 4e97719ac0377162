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
#define QZ_CURL_FIELD(name, type) std::add_pointer_t<type> name{nullptr};
    QZ_CURL_FUNCTIONS(QZ_CURL_FIELD)
#undef QZ_CURL_FIELD
};

constexpr const char *kUnavailable = "libcurl could not be loaded";

// Loaded once and kept for the life of the process (libcurl's global state is never torn down).
const Functions &functions() {
    static Functions loaded;
    static std::once_flag once;
    std::call_once(once, []() {
        void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            QZ_LOGE("HTTP is unavailable: %s (%s)", kUnavailable, dlerror());
            return;
        }
        Functions found;
        bool complete = true;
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

} // namespace

void ensureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, []() { curl::global_init(CURL_GLOBAL_ALL); });
}

namespace curl {

CURLcode global_init(long flags) {
    auto *f = functions().global_init;
    return f != nullptr ? f(flags) : CURLE_FAILED_INIT;
}
CURL *easy_init() {
    auto *f = functions().easy_init;
    return f != nullptr ? f() : nullptr;
}
void easy_cleanup(CURL *easy) {
    if (auto *f = functions().easy_cleanup) f(easy);
}
CURLcode easy_perform(CURL *easy) {
    auto *f = functions().easy_perform;
    return f != nullptr ? f(easy) : CURLE_FAILED_INIT;
}
void easy_reset(CURL *easy) {
    if (auto *f = functions().easy_reset) f(easy);
}
const char *easy_strerror(CURLcode code) {
    auto *f = functions().easy_strerror;
    return f != nullptr ? f(code) : kUnavailable;
}
CURLM *multi_init() {
    auto *f = functions().multi_init;
    return f != nullptr ? f() : nullptr;
}
CURLMcode multi_cleanup(CURLM *multi) {
    auto *f = functions().multi_cleanup;
    return f != nullptr ? f(multi) : CURLM_INTERNAL_ERROR;
}
CURLMcode multi_add_handle(CURLM *multi, CURL *easy) {
    auto *f = functions().multi_add_handle;
    return f != nullptr ? f(multi, easy) : CURLM_INTERNAL_ERROR;
}
CURLMcode multi_remove_handle(CURLM *multi, CURL *easy) {
    auto *f = functions().multi_remove_handle;
    return f != nullptr ? f(multi, easy) : CURLM_INTERNAL_ERROR;
}
CURLMcode multi_perform(CURLM *multi, int *running) {
    auto *f = functions().multi_perform;
    return f != nullptr ? f(multi, running) : CURLM_INTERNAL_ERROR;
}
CURLMcode multi_timeout(CURLM *multi, long *milliseconds) {
    auto *f = functions().multi_timeout;
    return f != nullptr ? f(multi, milliseconds) : CURLM_INTERNAL_ERROR;
}
CURLMcode multi_poll(CURLM *multi, struct curl_waitfd extra[], unsigned int count, int timeoutMs, int *ready) {
    auto *f = functions().multi_poll;
    return f != nullptr ? f(multi, extra, count, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}
CURLMsg *multi_info_read(CURLM *multi, int *left) {
    auto *f = functions().multi_info_read;
    return f != nullptr ? f(multi, left) : nullptr;
}
CURLMcode multi_wakeup(CURLM *multi) {
    auto *f = functions().multi_wakeup;
    return f != nullptr ? f(multi) : CURLM_INTERNAL_ERROR;
}
const char *multi_strerror(CURLMcode code) {
    auto *f = functions().multi_strerror;
    return f != nullptr ? f(code) : kUnavailable;
}
curl_slist *slist_append(curl_slist *list, const char *text) {
    auto *f = functions().slist_append;
    return f != nullptr ? f(list, text) : nullptr;
}
void slist_free_all(curl_slist *list) {
    if (auto *f = functions().slist_free_all) f(list);
}
SetOption setOptionFunction() { return functions().easy_setopt; }
GetInfo getInfoFunction() { return functions().easy_getinfo; }

} // namespace curl

} // namespace qz::network
