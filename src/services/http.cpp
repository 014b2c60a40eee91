#include "services/http.h"

#include <curl/curl.h>
#include <tq-utils.h>

#include <cstdio>
#include <memory>

#include "support/handles.h"

namespace {

// libcurl's global state for the length of one call.
class CurlGlobal {
 public:
  CurlGlobal() noexcept : ok_(curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK) {}
  ~CurlGlobal() {
    if (ok_) curl_global_cleanup();
  }
  CurlGlobal(const CurlGlobal &) = delete;
  CurlGlobal &operator=(const CurlGlobal &) = delete;

 private:
  bool ok_;
};

struct EasyCleanup {
  void operator()(CURL *handle) const noexcept { curl_easy_cleanup(handle); }
};
using UniqueEasy = std::unique_ptr<CURL, EasyCleanup>;

}  // namespace

size_t curl_write_to_file(void *data, size_t size, size_t count, void *stream) noexcept {
  return std::fwrite(data, size, count, static_cast<FILE *>(stream));
}

extern "C" int tq_curl(const char *url, int timeout_ms, const char *path) noexcept {
  if (url == nullptr || path == nullptr) return -1;
  const CurlGlobal global;
  const UniqueEasy easy(curl_easy_init());
  if (!easy) return -1;
  tq::UniqueFile out(std::fopen(path, "w"));
  if (!out) return -1;

  CURL *h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ms));
  if (timeout_ms == 0) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, curl_write_to_file);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, out.get());
  const CURLcode rc = curl_easy_perform(h);

  // stdio holds back the last block until close, so a full disk shows up only there.
  const bool written = std::fclose(out.release()) == 0;
  return rc == CURLE_OK && written ? 0 : -1;
}
