/*
 * Opens libcurl at run time and gathers its functions into one table. The first library() call
 * runs load(), which opens the shared object, resolves the entry points through bind() and then
 * runs curl's global set-up; a failure on the way leaves as HttpClientError. Later calls return
 * the same table.
 */
#include "http/curl_library.h"

#include <dlfcn.h>

#include <string>

#include "http/http_client_error.h"

namespace wendlemark::curl {
namespace {

// The ABI the headers describe: libcurl's soname has been version 4 since
// 2006.
constexpr char kSoname[] = "libcurl.so.4";

std::string loaderError() {
    // dlerror() clears the pending error as it reports it, so it is called once and the result
    // kept.
    const char* text = dlerror();
    return text != nullptr ? std::string(text) : std::string("unknown error");
}

// Fn is deduced from the field passed in, so the cast yields the signature curl's header declares;
// the name must belong to that field.
template <typename Fn>
void bind(void* handle, const char* name, Fn& fn) {
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        throw HttpClientError("The HTTP library " + std::string(kSoname) + " lacks " + name + ": " +
                              loaderError());
    }
    fn = reinterpret_cast<Fn>(symbol);
}

Library load() {
    // Never closed: curl keeps global state for the process's lifetime.
    void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw HttpClientError("The HTTP library " + std::string(kSoname) +
                              " cannot be loaded: " + loaderError());
    }
    Library lib{};
    bind(handle, "curl_easy_init", lib.easy_init);
    bind(handle, "curl_easy_setopt", lib.easy_setopt);
    bind(handle, "curl_easy_perform", lib.easy_perform);
    bind(handle, "curl_easy_getinfo", lib.easy_getinfo);
    bind(handle, "curl_easy_reset", lib.easy_reset);
    bind(handle, "curl_easy_cleanup", lib.easy_cleanup);
    bind(handle, "curl_easy_strerror", lib.easy_strerror);
    bind(handle, "curl_slist_append", lib.slist_append);
    bind(handle, "curl_slist_free_all", lib.slist_free_all);
    bind(handle, "curl_url", lib.url);
    bind(handle, "curl_url_set", lib.url_set);
    bind(handle, "curl_url_get", lib.url_get);
    bind(handle, "curl_url_strerror", lib.url_strerror);
    bind(handle, "curl_url_cleanup", lib.url_cleanup);
    bind(handle, "curl_free", lib.free);
    bind(handle, "curl_getdate", lib.getdate);
    decltype(&::curl_global_init) globalInit = nullptr;
    bind(handle, "curl_global_init", globalInit);
    // Has to succeed before the table is handed out, since the easy handles rely on this global
    // state.
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        throw HttpClientError("HTTP client could not be initialised");
    return lib;
}

}  // namespace

const Library& library() {
    // A throwing initialiser leaves it unset: the next call tries again.
    static const Library lib = load();
    return lib;
}

// Asks the loader, not library()'s static, so the question itself loads nothing; true does not
// mean that library() has succeeded.
bool loaded() {
    // RTLD_NOLOAD loads nothing but still counts a reference: give it back.
    void* handle = dlopen(kSoname, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

}  // namespace wendlemark::curl
