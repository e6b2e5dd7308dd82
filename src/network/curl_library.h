// libcurl opened when the first HTTP client is built rather than at program start: the runner's
// commands, which never go online, do not load it and the thirty-odd libraries it pulls in.
#pragma once

#include <curl/curl.h>

#include "core/result.h"

namespace lintora::inline network {

// The libcurl functions the service client calls.
struct CurlLibrary {
  CURLcode (*global_init)(long flags);
  const char* (*easy_strerror)(CURLcode code);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL* handle);
  void (*easy_reset)(CURL* handle);
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* handle);
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
  CURLSH* (*share_init)();
  CURLSHcode (*share_setopt)(CURLSH* share, CURLSHoption option, ...);
  CURLSHcode (*share_cleanup)(CURLSH* share);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
};

// The library, opened and started (curl_global_init) once, on the first call from any thread; the
// reason when it cannot be.
Result<const CurlLibrary*> curl_library();

}  // namespace lintora::inline network
