/*
 * Checks how fixed system paths are prefixed with the root folder taken from TQ_UTILS_ROOT. The
 * variable belongs to the whole process, so each test unsets it at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/sys_path.h"

namespace {

struct RootCase {
  const char *root;  // nullptr: unset
  const char *expected;
};

TEST(SystemRoot, MapsFixedPathsOnlyUnderAUsableRoot) {
  // Empty or relative roots, and those with a blank or shell characters, are ignored and the plain
  // path is used. A trailing slash is dropped, so "/" adds nothing.
  const RootCase cases[] = {
      {nullptr, "/proc/tq-hw-info/model"},
      {"", "/proc/tq-hw-info/model"},
      {"/tmp/board", "/tmp/board/proc/tq-hw-info/model"},
      {"/tmp/board/", "/tmp/board/proc/tq-hw-info/model"},
      {"/", "/proc/tq-hw-info/model"},
      {"relative/dir", "/proc/tq-hw-info/model"},
      {"/tmp/a b", "/proc/tq-hw-info/model"},
      {"/tmp/$(reboot)", "/proc/tq-hw-info/model"},
  };
  for (const auto &c : cases) {
    if (c.root == nullptr) unsetenv("TQ_UTILS_ROOT");
    else setenv("TQ_UTILS_ROOT", c.root, 1);
    EXPECT_STREQ(tq::SysPath("/proc/tq-hw-info/model").c_str(), c.expected) << (c.root ? c.root : "(unset)");
  }
  setenv("TQ_UTILS_ROOT", "/r", 1);
  EXPECT_STREQ(tq::SysPath::format("/proc/%d/cmdline", 42).c_str(), "/r/proc/42/cmdline");
  unsetenv("TQ_UTILS_ROOT");
}

TEST(SystemRoot, PathsThatDoNotFitAreEmpty) {
  // The root has 2001 characters and the path 19; the result is empty rather than a cut path that
  // could name another file.
  const std::string long_root = "/" + std::string(2000, 'a');
  setenv("TQ_UTILS_ROOT", long_root.c_str(), 1);
  const tq::SysPath p("/etc/config/network");
  EXPECT_FALSE(p.ok());
  EXPECT_STREQ(p.c_str(), "");
  unsetenv("TQ_UTILS_ROOT");
}

}  // namespace
