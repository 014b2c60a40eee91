// The HTTP download shared by tq_curl and the public-address lookup.
#pragma once

#include <curl/curl.h>

#include <cstddef>

#include "download/curl_api.h"

// tq_curl's write handler: writes to the descriptor `stream` points to and returns the number of
// items written; 0 (which makes libcurl end the transfer with an error) when the write fails or
// would leave the file system with less than its download reserve.
size_t curl_write_to_file(char *data, size_t size, size_t count, void *stream) noexcept;

namespace tq {

// What a download leaves free on the output's file system: 5 % of its size, at least 1 MiB. On a
// router /tmp is RAM, and the rest of the firmware keeps writing there.
inline constexpr unsigned long long kDownloadReserveMin = 1ULL << 20;
inline constexpr unsigned long long kDownloadReservePercent = 5;

// The bytes that may still be written to the file system holding `fd` while keeping the reserve;
// false when its figures cannot be had.
bool room_for_download(int fd, unsigned long long &room) noexcept;

// libcurl's write callback: takes a piece of the body, returns the bytes taken; fewer ends the
// transfer as failed.
using HttpSink = size_t (*)(char *data, size_t size, size_t count, void *context) noexcept;

// One download with the library's rules: http and https only (redirects too), at most 10
// redirects, the server's certificate and host name verified. Holds libcurl's global state and an
// easy handle for its lifetime.
class HttpTransfer {
 public:
  HttpTransfer() noexcept;
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer &) = delete;
  HttpTransfer &operator=(const HttpTransfer &) = delete;

  // False when libcurl is missing or could not be set up; run() then fails too.
  bool ready() const noexcept { return easy_ != nullptr; }
  // Downloads `url` into `sink` within `timeout_ms` for the whole transfer; 0 or less sets no such
  // limit but gives up connecting after 5 seconds. A max_size above 0 refuses a body whose length
  // the server gives as larger, before any of it arrives. 0 when libcurl reports the transfer done.
  int run(const char *url, int timeout_ms, HttpSink sink, void *context, curl_off_t max_size = 0) noexcept;

 private:
  const CurlApi *api_;
  bool global_ = false;
  CURL *easy_ = nullptr;
};

}  // namespace tq
