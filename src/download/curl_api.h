// libcurl's entry points as the library calls them. By default libcurl is loaded on the first
// download, so programs that never download do not load it and its dependencies at start.
#pragma once

#include <curl/curl.h>

namespace tq {

struct CurlApi {
  CURLcode (*global_init)(long flags);
  void (*global_cleanup)();
  CURL *(*easy_init)();
  CURLcode (*easy_setopt)(CURL *handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL *handle);
  void (*easy_cleanup)(CURL *handle);
};

// The process's libcurl, resolved once even when threads race to the first download; nullptr when
// it is not installed (or lacks an entry point), and then on every later call too.
const CurlApi *curl_api() noexcept;

#if TQ_CURL_DLOPEN
// Opens `soname` and resolves every entry point into `api`. False, with nothing left open, when
// the library or one of its names is missing.
bool load_curl_api(const char *soname, CurlApi &api) noexcept;
#endif

}  // namespace tq
