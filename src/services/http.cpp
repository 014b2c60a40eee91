/*
 * Downloads one URL through libcurl and hands the body to a callback, which for tq_curl writes a
 * file. Constructing an HttpTransfer takes libcurl's global state and then an easy handle, run()
 * sets the options and performs the transfer, and the destructor gives both back in reverse order.
 * If either setup step fails, easy_ stays null, and both ready() and run() report that as failure.
 */
#include "services/http.h"

#include <tq-utils.h>

#include <cstdio>
#include <type_traits>

#include "sys/handles.h"

namespace tq {

namespace {

constexpr const char *kWebProtocols = "http,https";
constexpr long kMaxRedirects = 10;
constexpr long kConnectLimitMs = 5000;

}  // namespace

HttpTransfer::HttpTransfer() noexcept : api_(curl_api()) {
  if (api_ == nullptr) return;
  // Kept apart from easy_ so that the destructor balances a successful global_init even when
  // easy_init then returns null.
  global_ = api_->global_init(CURL_GLOBAL_ALL) == CURLE_OK;
  if (global_) easy_ = api_->easy_init();
}

HttpTransfer::~HttpTransfer() {
  if (easy_ != nullptr) api_->easy_cleanup(easy_);
  if (global_) api_->global_cleanup();
}

int HttpTransfer::run(const char *url, int timeout_ms, HttpSink sink, void *context) noexcept {
  if (easy_ == nullptr || url == nullptr) return -1;
  const auto set = [this](CURLoption option, auto value) noexcept {
    // libcurl's setter is variadic: it must get exactly a long or a pointer.
    static_assert(std::is_same_v<decltype(value), long> || std::is_pointer_v<decltype(value)>);
    return api_->easy_setopt(easy_, option, value) == CURLE_OK;
  };
  // libcurl refuses a negative limit, which would leave even connecting unbounded.
  const long limit = timeout_ms > 0 ? timeout_ms : 0;
  // The chain stops at the first option libcurl refuses, and then nothing is sent, so a transfer
  // cannot start with one of these rules missing.
  const bool ready = set(CURLOPT_URL, url) && set(CURLOPT_PROTOCOLS_STR, kWebProtocols) &&
                     set(CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols) && set(CURLOPT_FOLLOWLOCATION, 1L) &&
                     set(CURLOPT_MAXREDIRS, kMaxRedirects) && set(CURLOPT_SSL_VERIFYPEER, 1L) &&
                     set(CURLOPT_SSL_VERIFYHOST, 2L) && set(CURLOPT_TIMEOUT_MS, limit) &&
                     (limit != 0 || set(CURLOPT_CONNECTTIMEOUT_MS, kConnectLimitMs)) &&
                     set(CURLOPT_WRITEFUNCTION, sink) && set(CURLOPT_WRITEDATA, context);
  return ready && api_->easy_perform(easy_) == CURLE_OK ? 0 : -1;
}

}  // namespace tq

size_t curl_write_to_file(char *data, size_t size, size_t count, void *stream) noexcept {
  // The item count equals the byte count libcurl expects back, because libcurl passes a size of 1.
  return std::fwrite(data, size, count, static_cast<FILE *>(stream));
}

extern "C" int tq_curl(const char *url, int timeout_ms, const char *path) noexcept {
  if (url == nullptr || path == nullptr) return -1;
  tq::HttpTransfer transfer;
  // Checked before fopen, whose "w" mode truncates: without a usable libcurl an existing file
  // keeps its content.
  if (!transfer.ready()) return -1;
  tq::UniqueFile out(std::fopen(path, "we"));
  if (!out) return -1;
  const int rc = transfer.run(url, timeout_ms, curl_write_to_file, out.get());
  // stdio holds back the last block until close, so a full disk shows up only there.
  const bool written = std::fclose(out.release()) == 0;
  return rc == 0 && written ? 0 : -1;
}
