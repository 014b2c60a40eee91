#include "sys/sys_path.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "sys/name_chars.h"

namespace tq {

namespace {

bool usable_root_text(std::string_view root) noexcept {
  return !root.empty() && root[0] == '/' && is_name_of(root, "/._-");
}

enum class Root { kFirmware, kBoard, kUnusable };

// What TQ_UTILS_ROOT says now; for a board, the length of its text without trailing slashes.
Root current_root(const char *&root, size_t &len) {
  len = 0;
  root = secure_getenv("TQ_UTILS_ROOT");
  if (root == nullptr) root = "";
  const std::string_view text(root);
  if (text.empty()) return Root::kFirmware;
  // Never the real paths in place of a root that cannot be used: that would act on the host.
  if (!usable_root_text(text)) return Root::kUnusable;
  len = text.size();
  while (len > 0 && root[len - 1] == '/') --len;     // "/x/" + "/proc" -> "/x/proc"
  return len == 0 ? Root::kFirmware : Root::kBoard;  // "/" is no root at all
}

}  // namespace

bool is_usable_root(const char *root) noexcept { return root != nullptr && usable_root_text(root); }

bool firmware_paths() noexcept {
  const char *root;
  size_t len;
  return current_root(root, len) == Root::kFirmware;
}

SysPath::SysPath(const char *absolute) noexcept { assign(absolute); }

SysPath::SysPath(const char *folder, const char *name) noexcept { assign(folder, name != nullptr ? name : ""); }

SysPath SysPath::format(const char *fmt, ...) noexcept {
  SysPath result;
  const char *root;
  size_t len;
  if (!result.place_root(root, len)) return result;
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(result.buf_ + len, sizeof result.buf_ - len, fmt, ap);
  va_end(ap);
  if (n < 0 || static_cast<size_t>(n) >= sizeof result.buf_ - len)
    result.buf_[0] = '\0';  // what did not fit is no path, under any root
  else
    std::memcpy(result.buf_, root, len);
  return result;
}

// Copies, not snprintf: a path is formed for every file the library opens.
void SysPath::assign(const char *absolute, const char *name) noexcept {
  const char *root;
  size_t len;
  if (absolute == nullptr || !place_root(root, len)) return;
  const size_t first = std::strlen(absolute), second = std::strlen(name);
  if (first >= sizeof buf_ - len || second >= sizeof buf_ - len - first) return;
  std::memcpy(buf_, root, len);
  std::memcpy(buf_ + len, absolute, first);
  std::memcpy(buf_ + len + first, name, second + 1);
}

bool SysPath::place_root(const char *&root, size_t &len) noexcept {
  buf_[0] = '\0';
  const Root kind = current_root(root, len);
  if (kind == Root::kUnusable) return false;
  if (kind == Root::kFirmware) len = 0;
  return len < sizeof buf_;
}

}  // namespace tq
