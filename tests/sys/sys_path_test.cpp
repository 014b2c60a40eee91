#include "sys/sys_path.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform_board.h"
#include "support/fixture.h"

namespace {

struct RootCase {
  const char *root;  // nullptr: unset
  const char *expected;
  bool firmware;  // the firmware's own paths
};

TEST(SystemRoot, MapsFixedPathsOnlyUnderAUsableRoot) {
  const RootCase cases[] = {
      {nullptr, "/proc/tq-hw-info/model", true},
      {"", "/proc/tq-hw-info/model", true},
      {"/", "/proc/tq-hw-info/model", true},
      {"//", "/proc/tq-hw-info/model", true},
      {"/tmp/board", "/tmp/board/proc/tq-hw-info/model", false},
      {"/tmp/board/", "/tmp/board/proc/tq-hw-info/model", false},
      // Unusable: every mapped path fails rather than falling back to the real one.
      {"relative/dir", "", false},
      {"./board", "", false},
      {" /tmp/board", "", false},
      {"/tmp/a b", "", false},
      {"/tmp/board\n", "", false},
      {"/tmp/$(reboot)", "", false},
      {"/tmp/b\xc3\xb6rd", "", false},
  };
  for (const auto &c : cases) {
    if (c.root == nullptr)
      unsetenv("TQ_UTILS_ROOT");
    else
      setenv("TQ_UTILS_ROOT", c.root, 1);
    const tq::SysPath p("/proc/tq-hw-info/model");
    EXPECT_STREQ(p.c_str(), c.expected) << (c.root ? c.root : "(unset)");
    EXPECT_EQ(p.ok(), c.expected[0] != '\0') << (c.root ? c.root : "(unset)");
    EXPECT_EQ(tq::firmware_paths(), c.firmware) << (c.root ? c.root : "(unset)");
    if (c.root != nullptr && c.root[0] != '\0') {
      EXPECT_EQ(tq::is_usable_root(c.root), p.ok()) << c.root;
    }
  }
  setenv("TQ_UTILS_ROOT", "/r", 1);
  EXPECT_STREQ(tq::SysPath::format("/proc/%d/cmdline", 42).c_str(), "/r/proc/42/cmdline");
  setenv("TQ_UTILS_ROOT", "r", 1);
  EXPECT_FALSE(tq::SysPath::format("/proc/%d/cmdline", 42).ok());
  unsetenv("TQ_UTILS_ROOT");
}

TEST(SystemRoot, PathsThatDoNotFitAreEmpty) {
  const std::string long_root = "/" + std::string(2000, 'a');
  setenv("TQ_UTILS_ROOT", long_root.c_str(), 1);
  const tq::SysPath p("/etc/config/network");
  EXPECT_FALSE(p.ok());
  EXPECT_STREQ(p.c_str(), "");
  // Root and path together fill the buffer but for its NUL, or pass it by one byte.
  setenv("TQ_UTILS_ROOT", "/r", 1);
  for (const size_t rest : {std::size_t{1021}, std::size_t{1022}}) {
    const std::string path = "/" + std::string(rest - 1, 'p');
    const bool fits = rest == 1021;
    EXPECT_EQ(tq::SysPath(path.c_str()).ok(), fits) << rest;
    EXPECT_EQ(tq::SysPath("/p", path.c_str() + 2).ok(), fits) << rest;
    const tq::SysPath formatted = tq::SysPath::format("%s", path.c_str());
    EXPECT_STREQ(formatted.c_str(), fits ? ("/r" + path).c_str() : "") << rest;
  }
  unsetenv("TQ_UTILS_ROOT");
}

// What a handful of readers and commands give; each touches a path that the host has (/proc)
// or that the board offers.
std::vector<std::string> outcomes(const std::string &own_command) {
  char buf[64] = {};
  std::vector<std::string> seen;
  seen.push_back("restart " + std::to_string(platform_network_restart()));
  seen.push_back("env " + std::to_string(read_tq_env("partner", buf, sizeof buf)));
  seen.push_back("sn " + std::to_string(read_tq_sn(buf, sizeof buf)) + " " + buf);
  buf[0] = '\0';
  seen.push_back("version " + std::to_string(get_device_firmware_version(buf, sizeof buf)) + " " + buf);
  seen.push_back("wan cable " + std::to_string(platform_check_wan_cable()));
  seen.push_back("simo " + std::to_string(device_has_simo()));
  seen.push_back(std::string("uptime ") + (tq_uptime() >= 0 ? "read" : "none"));
  seen.push_back(std::string("own pid ") + (tq_get_pid(own_command.c_str()) > 0 ? "found" : "none"));
  set_mac_by_device("eth0", "02:00:00:00:00:01");
  return seen;
}

// A root that is relative, holds a blank or holds a shell character is refused: nothing under it
// is read or run, nor anything under the real "/" in its place. Each bad root names a complete
// board (so using the text as given would show), and where a private mount namespace can be had
// the board's /etc also stands over the real one (so falling back to the real paths would show).
TEST(SystemRoot, AnUnusableRootReadsAndRunsNothing) {
  const bool over_real_etc = tqtest::private_mounts_unavailable() == nullptr;
  const tqtest::Board board;
  const std::string network = "config device\n\toption name 'eth0'\n";
  board.uci("board_special", "config hardware 'hardware'\n\toption device_sn 'SN1'\n");
  board.uci("network", network);
  board.write("/etc/tqversion", "4.6.0\n");
  board.write("/etc/fw_env_tq.config", "/dev/mtd1 0x0 0x10000\n");
  board.hw("wan", "eth0\n");
  tqtest::init_script(board, "exit 0");
  board.tool("fw_printenv", "echo partner=kestrel");
  board.tool("ls", "echo simonet0");
  board.tool("ethtool", "echo '	Link detected: yes'");
  const std::string folder = board.root().substr(0, board.root().rfind('/'));
  ASSERT_EQ(symlink(board.root().c_str(), (folder + "/board copy").c_str()), 0);
  ASSERT_EQ(symlink(board.root().c_str(), (folder + "/board$x").c_str()), 0);
  const std::string own_command = tqtest::read_file_at("/proc/self/cmdline").c_str();

  const std::vector<std::string> refused = {"restart -1",  "env -1", "sn -1 ",      "version -1 ",
                                            "wan cable 0", "simo 0", "uptime none", "own pid none"};
  struct Case {
    std::string root;
    std::vector<std::string> outcomes;
  } const cases[] = {
      {"root", refused},  // relative to the working folder, which holds the board
      {folder + "/board copy", refused},
      {folder + "/board$x", refused},
      // The same board under a usable root, so the refusals above are not the board's doing.
      {board.root(),
       {"restart 0", "env 0", "sn 0 SN1", "version 0 4.6.0", "wan cable 1", "simo 1", "uptime none", "own pid none"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.root);
    tqtest::write_file_at(board.call_log(), "");
    tqtest::in_child([&] {
      if (over_real_etc) {
        ASSERT_EQ(unshare(CLONE_NEWNS), 0);
        ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        ASSERT_EQ(mount(board.path("/etc").c_str(), "/etc", nullptr, MS_BIND, nullptr), 0);
      }
      const tqtest::UseBoard use(board);  // the stand-in tools first on PATH
      setenv("TQ_UTILS_ROOT", c.root.c_str(), 1);
      ASSERT_EQ(chdir(folder.c_str()), 0);
      EXPECT_EQ(outcomes(own_command), c.outcomes);
    });
    if (c.root == board.root()) {
      EXPECT_NE(board.calls(), std::vector<std::string>{});
      EXPECT_NE(board.read("/etc/config/network"), network);
    } else {
      EXPECT_EQ(board.calls(), std::vector<std::string>{});
      EXPECT_EQ(board.read("/etc/config/network"), network);
    }
  }
}

}  // namespace
