#include "download/curl_api.h"

#if TQ_CURL_DLOPEN
#include "sys/symbols.h"
#endif

namespace tq {

#if TQ_CURL_DLOPEN

namespace {

// The soname the distributions and OpenWrt ship; its ABI has been stable since 2006.
constexpr const char *kCurlSoname = "libcurl.so.4";

struct LoadedCurl {
  CurlApi api{};
  bool ok = false;
};

}  // namespace

bool load_curl_api(const char *soname, CurlApi &api) noexcept {
  const bool ok = load_library(soname, [&api](void *library) {
    return resolve(library, "curl_global_init", api.global_init) &&
           resolve(library, "curl_global_cleanup", api.global_cleanup) &&
           resolve(library, "curl_easy_init", api.easy_init) && resolve(library, "curl_easy_setopt", api.easy_setopt) &&
           resolve(library, "curl_easy_perform", api.easy_perform) &&
           resolve(library, "curl_easy_cleanup", api.easy_cleanup);
  });
  if (!ok) api = {};
  return ok;
}

const CurlApi *curl_api() noexcept {
  static const LoadedCurl loaded = [] {
    LoadedCurl l;
    l.ok = load_curl_api(kCurlSoname, l.api);
    return l;
  }();
  return loaded.ok ? &loaded.api : nullptr;
}

#else

const CurlApi *curl_api() noexcept {
  static constexpr CurlApi linked = {curl_global_init, curl_global_cleanup, curl_easy_init,
                                     curl_easy_setopt, curl_easy_perform,   curl_easy_cleanup};
  return &linked;
}

#endif

}  // namespace tq
