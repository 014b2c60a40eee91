// The system root: every fixed path of the firmware is formed here, so a workstation can
// simulate a board by setting TQ_UTILS_ROOT to a folder laid out like the device.
#pragma once

#include <cstddef>

namespace tq {

// The root in force now, "" when unset or unusable (not absolute, or holding a byte outside
// A-Za-z0-9/._-). Read on every call so tests may switch roots within one process.
const char *system_root() noexcept;

// A firmware path mapped under the system root. Paths that do not fit are left empty, so
// opening them fails instead of touching a truncated name.
class SysPath {
 public:
  explicit SysPath(const char *absolute) noexcept;
  // printf-style: SysPath::format("/proc/%d/cmdline", pid)
  [[gnu::format(printf, 1, 2)]] static SysPath format(const char *fmt, ...) noexcept;

  const char *c_str() const noexcept { return buf_; }
  operator const char *() const noexcept { return buf_; }
  bool ok() const noexcept { return buf_[0] != '\0'; }

 private:
  SysPath() noexcept = default;
  void assign(const char *absolute) noexcept;
  char buf_[1024] = {};
};

}  // namespace tq
