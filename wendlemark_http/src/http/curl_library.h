// libcurl, loaded the first time the HTTP layer needs it rather than with the
// program: the library and the TLS, LDAP and RTMP libraries it pulls in cost
// the application's start a good part of its first frame, and many runs
// never make a request before the window is up. The entry points keep
// libcurl's own signatures; only the functions this layer calls are here.
#pragma once

#include <curl/curl.h>

namespace wendlemark::curl {

struct Library {
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_reset) easy_reset;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_strerror) url_strerror;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_free) free;
    decltype(&::curl_getdate) getdate;
};

// The library, loaded and globally initialised on the first call (from any
// thread; later calls only read). throw HttpClientError when libcurl cannot
// be loaded or initialised; a later call tries again.
const Library& library();

// Whether this process has loaded libcurl (by library() or otherwise).
bool loaded();

}  // namespace wendlemark::curl
