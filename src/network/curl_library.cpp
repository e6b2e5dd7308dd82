// dlopen of the libcurl the program was built against (its soname), resolved whole or not at all.
#include "network/curl_library.h"

#include <dlfcn.h>

#include <string>

namespace lintora::inline network {

namespace {

// The soname of libcurl built with OpenSSL, the one the build links its headers from.
constexpr const char* kCurlSoname = "libcurl.so.4";

template <class F>
bool resolve(void* handle, const char* name, F*& out) {
  out = reinterpret_cast<F*>(dlsym(handle, name));
  return out != nullptr;
}

Result<const CurlLibrary*> open_curl() {
  // Kept open for the life of the process: its handles live in the one client until exit.
  void* handle = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return fail(std::string("cannot load ") + kCurlSoname + ": " + (why != nullptr ? why : "unknown error"));
  }
  static CurlLibrary lib;
  if (!resolve(handle, "curl_global_init", lib.global_init) ||
      !resolve(handle, "curl_easy_strerror", lib.easy_strerror) || !resolve(handle, "curl_easy_init", lib.easy_init) ||
      !resolve(handle, "curl_easy_cleanup", lib.easy_cleanup) || !resolve(handle, "curl_easy_reset", lib.easy_reset) ||
      !resolve(handle, "curl_easy_setopt", lib.easy_setopt) || !resolve(handle, "curl_easy_perform", lib.easy_perform) ||
      !resolve(handle, "curl_easy_getinfo", lib.easy_getinfo) || !resolve(handle, "curl_share_init", lib.share_init) ||
      !resolve(handle, "curl_share_setopt", lib.share_setopt) ||
      !resolve(handle, "curl_share_cleanup", lib.share_cleanup) ||
      !resolve(handle, "curl_slist_append", lib.slist_append) ||
      !resolve(handle, "curl_slist_free_all", lib.slist_free_all)) {
    return fail(std::string(kCurlSoname) + " lacks a function the client needs");
  }
  const CURLcode code = lib.global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) return fail(lib.easy_strerror(code));
  return static_cast<const CurlLibrary*>(&lib);
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  static const Result<const CurlLibrary*> opened = open_curl();  // thread-safe one-time start
  return opened;
}

}  // namespace lintora::inline network
