#include "download/http.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "download/download_file.h"
#include "sys/fd_io.h"

namespace tq {

namespace {

constexpr const char *kWebProtocols = "http,https";
constexpr long kMaxRedirects = 10;
constexpr long kConnectLimitMs = 5000;

}  // namespace

HttpTransfer::HttpTransfer() noexcept : api_(curl_api()) {
  if (api_ == nullptr) return;
  global_ = api_->global_init(CURL_GLOBAL_ALL) == CURLE_OK;
  if (global_) easy_ = api_->easy_init();
}

HttpTransfer::~HttpTransfer() {
  if (easy_ != nullptr) api_->easy_cleanup(easy_);
  if (global_) api_->global_cleanup();
}

int HttpTransfer::run(const char *url, int timeout_ms, HttpSink sink, void *context, curl_off_t max_size) noexcept {
  if (easy_ == nullptr || url == nullptr) return -1;
  const auto set = [this](CURLoption option, auto value) noexcept {
    // libcurl's setter is variadic: it must get exactly a long, a curl_off_t or a pointer.
    static_assert(std::is_same_v<decltype(value), long> || std::is_same_v<decltype(value), curl_off_t> ||
                  std::is_pointer_v<decltype(value)>);
    return api_->easy_setopt(easy_, option, value) == CURLE_OK;
  };
  // libcurl refuses a negative limit, which would leave even connecting unbounded.
  const long limit = timeout_ms > 0 ? timeout_ms : 0;
  const bool ready = set(CURLOPT_URL, url) && set(CURLOPT_PROTOCOLS_STR, kWebProtocols) &&
                     set(CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols) && set(CURLOPT_FOLLOWLOCATION, 1L) &&
                     set(CURLOPT_MAXREDIRS, kMaxRedirects) && set(CURLOPT_SSL_VERIFYPEER, 1L) &&
                     set(CURLOPT_SSL_VERIFYHOST, 2L) && set(CURLOPT_TIMEOUT_MS, limit) &&
                     (limit != 0 || set(CURLOPT_CONNECTTIMEOUT_MS, kConnectLimitMs)) &&
                     (max_size <= 0 || set(CURLOPT_MAXFILESIZE_LARGE, max_size)) && set(CURLOPT_WRITEFUNCTION, sink) &&
                     set(CURLOPT_WRITEDATA, context);
  return ready && api_->easy_perform(easy_) == CURLE_OK ? 0 : -1;
}

bool room_for_download(int fd, unsigned long long &room) noexcept {
  struct statvfs fs {};
  if (fstatvfs(fd, &fs) != 0) return false;
  const unsigned long long size = static_cast<unsigned long long>(fs.f_blocks) * fs.f_frsize;
  const unsigned long long free = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
  const unsigned long long reserve = std::max(kDownloadReserveMin, size / 100 * kDownloadReservePercent);
  room = free > reserve ? free - reserve : 0;
  return true;
}

}  // namespace tq

size_t curl_write_to_file(char *data, size_t size, size_t count, void *stream) noexcept {
  const int fd = *static_cast<const int *>(stream);
  if (size != 0 && count > SIZE_MAX / size) return 0;
  const size_t len = size * count;
  // Looked at before every piece: whatever else writes to the file system counts too.
  unsigned long long room = 0;
  if (!tq::room_for_download(fd, room) || len > room) return 0;
  return tq::write_all(fd, data, len) ? count : 0;
}

extern "C" int tq_curl(const char *url, int timeout_ms, const char *path) noexcept {
  if (url == nullptr || path == nullptr) return -1;
  // Never replaced: a folder, or a device node only root can have made.
  struct stat old {};
  const bool had_file = lstat(path, &old) == 0;
  if (had_file && (S_ISDIR(old.st_mode) || S_ISCHR(old.st_mode) || S_ISBLK(old.st_mode))) return -1;
  tq::HttpTransfer transfer;
  if (!transfer.ready()) return -1;
  tq::DownloadFile out(path);
  if (!out.ok()) return -1;
  // Our own file keeps its permissions, as writing into it would; a planted one lends none.
  const mode_t mode =
      had_file && S_ISREG(old.st_mode) && old.st_uid == geteuid() ? old.st_mode & 0777 : tq::new_file_mode();
  unsigned long long room = 0;
  if (!tq::room_for_download(out.fd(), room) || room == 0) return -1;
  int fd = out.fd();
  const curl_off_t max_size = room > static_cast<unsigned long long>(INT64_MAX) ? 0 : static_cast<curl_off_t>(room);
  if (transfer.run(url, timeout_ms, curl_write_to_file, &fd, max_size) != 0) return -1;
  return out.commit(mode) ? 0 : -1;
}
