// The system root: every fixed path of the firmware is formed here, so a workstation can
// simulate a board by setting TQ_UTILS_ROOT to a folder laid out like the device.
#pragma once

#include <cstddef>

namespace tq {

// True when TQ_UTILS_ROOT is unset, empty or "/" (and always for set-uid and set-cap programs):
// paths are the firmware's own. Read on every call so tests may switch roots within one process.
bool firmware_paths() noexcept;

// A root text the paths can be mapped under: absolute and made only of A-Za-z0-9/._-, so that
// it stays one word in the command lines that embed it.
bool is_usable_root(const char *root) noexcept;

// A firmware path mapped under the system root. Under a root that is set but not usable, and
// when the path does not fit, it is left empty: opening it fails, and a command line that would
// embed it is not run.
class SysPath {
 public:
  explicit SysPath(const char *absolute) noexcept;
  // `folder` and `name` as one path: SysPath("/etc/config/", "network").
  SysPath(const char *folder, const char *name) noexcept;
  // printf-style: SysPath::format("/proc/%d/cmdline", pid)
  [[gnu::format(printf, 1, 2)]] static SysPath format(const char *fmt, ...) noexcept;

  const char *c_str() const noexcept { return buf_; }
  operator const char *() const noexcept { return buf_; }
  bool ok() const noexcept { return buf_[0] != '\0'; }

 private:
  SysPath() noexcept = default;
  void assign(const char *absolute, const char *name = "") noexcept;
  // Empties the path and finds the root's text to put before it; false when none may be.
  bool place_root(const char *&root, std::size_t &len) noexcept;
  char buf_[1024] = {};
};

}  // namespace tq
