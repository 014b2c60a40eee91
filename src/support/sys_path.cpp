/*
 * Prefixes absolute firmware paths with a root folder taken from the environment. The constructor
 * and SysPath::format both end in assign, which asks system_root anew each time and leaves the
 * buffer empty when the joined path does not fit.
 */
#include "support/sys_path.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tq {

namespace {

bool root_is_usable(const char *root) {
  if (root[0] != '/') return false;
  for (const char *p = root; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == '/' || c == '.' || c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace

const char *system_root() noexcept {
  // secure_getenv returns null in a set-uid program, so the environment of whoever starts it
  // cannot redirect the paths.
  const char *root = secure_getenv("TQ_UTILS_ROOT");
  if (root == nullptr || !root_is_usable(root)) return "";
  return root;
}

SysPath::SysPath(const char *absolute) noexcept { assign(absolute); }

SysPath SysPath::format(const char *fmt, ...) noexcept {
  char path[sizeof(buf_)];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(path, sizeof path, fmt, ap);
  va_end(ap);
  SysPath result;
  // Dropped when cut off, as a shortened path could name another file.
  if (n >= 0 && static_cast<size_t>(n) < sizeof path) result.assign(path);
  return result;
}

void SysPath::assign(const char *absolute) noexcept {
  buf_[0] = '\0';
  if (absolute == nullptr) return;
  const char *root = system_root();
  size_t root_len = std::strlen(root);
  while (root_len > 1 && root[root_len - 1] == '/') --root_len;  // "/x/" + "/proc" -> "/x/proc"
  if (root_len == 1) root_len = 0;                               // root "/" is no root at all
  // The precision limits how much of root is printed, so its trailing slashes drop out without a
  // copy.
  const int n = std::snprintf(buf_, sizeof buf_, "%.*s%s", static_cast<int>(root_len), root, absolute);
  if (n < 0 || static_cast<size_t>(n) >= sizeof buf_) buf_[0] = '\0';
}

}  // namespace tq
