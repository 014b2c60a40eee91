#include <tq-utils.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sys/handles.h"
#include "sys/sys_file.h"
#include "sys/sys_path.h"
#include "sys/tmp_record.h"

namespace {

constexpr size_t kPathSize = 256;

// Builds the mapped path of `fmt` with the name into out; false (out empty) when it does not fit.
bool build_path(char (&out)[kPathSize], const char *fmt, const char *name) noexcept {
  out[0] = '\0';
  const tq::SysPath path = tq::SysPath::format(fmt, name);
  const size_t len = std::strlen(path.c_str());
  if (!path.ok() || len >= kPathSize) return false;
  std::memcpy(out, path.c_str(), len + 1);
  return true;
}

// Both places are under /tmp: a link, a FIFO, a file another user planted there or one too long
// to be a resolver file is none, and the next place is looked at.
bool exists(const char *path) noexcept {
  const tq::UniqueFd fd(tq::open_shared_tmp_record(path, tq::kTmpRecordLimit));
  return static_cast<bool>(fd);
}

void copy_token(char *buf, size_t size, const char *token) noexcept {
  if (buf == nullptr || size == 0) return;
  const size_t len = std::strlen(token);
  const size_t n = len < size - 1 ? len : size - 1;
  std::memcpy(buf, token, n);
  buf[n] = '\0';
}

// Reads one two-token record; true when it names a server, which goes into buf.
bool read_server_record(FILE *in, char *buf, size_t size) noexcept {
  char key[33] = {};
  char value[41] = {};
  std::fscanf(in, "%32s %40s\n", key, value);
  if (std::strcmp(key, "nameserver") != 0 || value[0] == '\0') return false;
  copy_token(buf, size, value);
  return true;
}

}  // namespace

extern "C" const char *get_resolv_file_path(const char *name) noexcept {
  // Per thread, so concurrent callers do not overwrite each other's path.
  thread_local char path[kPathSize];
  if (name == nullptr) {
    path[0] = '\0';
    return path;
  }
  if (build_path(path, "/tmp/%s", name) && exists(path)) return path;
  if (build_path(path, "/tmp/resolv.conf.d/%s", name) && exists(path)) return path;
  build_path(path, "/tmp/%s", name);
  return path;
}

extern "C" int get_dns_by_interface(const char *iface, char *dns1, size_t size1, char *dns2, size_t size2) noexcept {
  if (iface == nullptr) return -1;
  char header[64] = {};
  const int n = std::snprintf(header, sizeof header, "# Interface %s\n", iface);
  if (n < 0 || static_cast<size_t>(n) >= sizeof header) return -1;
  std::string text;
  if (!tq::read_shared_tmp_record(get_resolv_file_path("resolv.conf.auto"), text) || text.empty()) return -1;
  const tq::UniqueFile in(fmemopen(text.data(), text.size(), "r"));
  if (!in) return -1;
  // Room for the header and one byte more: a longer line is no header, and costs no memory.
  char line[sizeof header + 1];
  for (;;) {
    if (!tq::next_line(in.get(), line, sizeof line)) return -1;
    if (std::strcmp(line, header) != 0) continue;
    // Records are token pairs, not lines; a header or the end of file still uses up a record.
    const bool first = read_server_record(in.get(), dns1, size1);
    const bool second = read_server_record(in.get(), dns2, size2);
    if (first || second) return 0;
  }
}
