#include "sys/sys_path.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sys/name_chars.h"

namespace tq {

bool is_usable_root(const char *root) noexcept { return root != nullptr && root[0] == '/' && is_name_of(root, "/._-"); }

namespace {

enum class Root { kFirmware, kBoard, kUnusable };

// What TQ_UTILS_ROOT says now; for a board, the length of its text without trailing slashes.
Root current_root(const char *&root, size_t &len) {
  root = secure_getenv("TQ_UTILS_ROOT");
  if (root == nullptr) root = "";
  len = std::strlen(root);
  while (len > 0 && root[len - 1] == '/') --len;  // "/x/" + "/proc" -> "/x/proc"
  if (root[0] == '\0') return Root::kFirmware;
  // Never the real paths in place of a root that cannot be used: that would act on the host.
  if (!is_usable_root(root)) return Root::kUnusable;
  return len == 0 ? Root::kFirmware : Root::kBoard;  // "/" is no root at all
}

}  // namespace

bool firmware_paths() noexcept {
  const char *root;
  size_t len;
  return current_root(root, len) == Root::kFirmware;
}

SysPath::SysPath(const char *absolute) noexcept { assign(absolute); }

SysPath SysPath::format(const char *fmt, ...) noexcept {
  char path[sizeof(buf_)];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(path, sizeof path, fmt, ap);
  va_end(ap);
  SysPath result;
  if (n >= 0 && static_cast<size_t>(n) < sizeof path) result.assign(path);
  return result;
}

void SysPath::assign(const char *absolute) noexcept {
  buf_[0] = '\0';
  const char *root;
  size_t len;
  const Root kind = current_root(root, len);
  if (absolute == nullptr || kind == Root::kUnusable) return;
  if (kind == Root::kFirmware) len = 0;
  const int n = std::snprintf(buf_, sizeof buf_, "%.*s%s", static_cast<int>(len), root, absolute);
  if (n < 0 || static_cast<size_t>(n) >= sizeof buf_) buf_[0] = '\0';
}

}  // namespace tq
