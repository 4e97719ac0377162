#pragma once

#include <curl/curl.h>

namespace qz::network {

// libcurl's process-wide set-up, done once before the first handle of any kind is made; it is not safe to run
// while other threads use libcurl, so every first user goes through here on the main thread.
void ensureCurlInitialised();

// libcurl is loaded at its first use, not with the executable: with the libraries it brings (TLS, Kerberos,
// LDAP, SSH, RTMP) it cost the start-up of every game some 7 ms before main, most games making
// their first request much later or never. These call libcurl's functions of the same names; the first of them
// loads it. Without libcurl on the machine each reports a failure (no handle, CURLE_FAILED_INIT, an error text)
// and one error line is logged.
namespace curl {
CURLcode global_init(long flags);
CURL *easy_init();
void easy_cleanup(CURL *easy);
CURLcode easy_perform(CURL *easy);
void easy_reset(CURL *easy);
const char *easy_strerror(CURLcode code);
CURLM *multi_init();
CURLMcode multi_cleanup(CURLM *multi);
CURLMcode multi_add_handle(CURLM *multi, CURL *easy);
CURLMcode multi_remove_handle(CURLM *multi, CURL *easy);
CURLMcode multi_perform(CURLM *multi, int *running);
CURLMcode multi_timeout(CURLM *multi, long *milliseconds);
CURLMcode multi_poll(CURLM *multi, struct curl_waitfd extra[], unsigned int count, int timeoutMs, int *ready);
CURLMsg *multi_info_read(CURLM *multi, int *left);
CURLMcode multi_wakeup(CURLM *multi);
const char *multi_strerror(CURLMcode code);
curl_slist *slist_append(curl_slist *list, const char *text);
void slist_free_all(curl_slist *list);

using SetOption = CURLcode (*)(CURL *, CURLoption, ...);
using GetInfo = CURLcode (*)(CURL *, CURLINFO, ...);
SetOption setOptionFunction();
GetInfo getInfoFunction();

// curl_easy_setopt and curl_easy_getinfo take one argument after the option, of the option's type.
template <typename T>
CURLcode easy_setopt(CURL *easy, CURLoption option, T value) {
    SetOption set = setOptionFunction();
    return set != nullptr ? set(easy, option, value) : CURLE_FAILED_INIT;
}
template <typename T>
CURLcode easy_getinfo(CURL *easy, CURLINFO info, T *out) {
    GetInfo get = getInfoFunction();
    return get != nullptr ? get(easy, info, out) : CURLE_FAILED_INIT;
}
} // namespace curl

} // namespace qz::network
