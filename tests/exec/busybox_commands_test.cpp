// The library's shell pipelines as the router runs them: busybox ash, with nothing on PATH but
// busybox's applets and stand-ins for the firmware tools that feed each pipeline.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "device/shell_lines.h"
#include "support/fixture.h"

namespace {

namespace lines = tq::shell_lines;

std::string find_busybox() {
  for (const char *path : {"/usr/bin/busybox", "/bin/busybox", "/usr/sbin/busybox"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

// Runs `argv` with only `env`, stdin from /dev/null; its standard output.
std::string run(const std::string &program, const std::vector<std::string> &argv, const std::vector<std::string> &env) {
  std::vector<char *> a, e;
  for (const std::string &s : argv) a.push_back(const_cast<char *>(s.c_str()));
  for (const std::string &s : env) e.push_back(const_cast<char *>(s.c_str()));
  a.push_back(nullptr);
  e.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "(no pipe)";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; rc == 0 && (n = read(fds[0], buf, sizeof buf)) != 0;) {
    if (n > 0)
      out.append(buf, static_cast<size_t>(n));
    else if (errno != EINTR)
      break;
  }
  close(fds[0]);
  if (rc == 0) waitpid(pid, nullptr, 0);
  return out;
}

std::string command_line(const char *fmt, const std::string &a, const std::string &b = "") {
  char line[512];
  std::snprintf(line, sizeof line, fmt, a.c_str(), b.c_str());
  return line;
}

class BusyboxLines : public ::testing::Test {
 protected:
  void SetUp() override {
    busybox_ = find_busybox();
    if (busybox_.empty()) GTEST_SKIP() << "busybox is not installed (Debian package busybox)";
    std::istringstream applets(run(busybox_, {"busybox", "--list"}, {}));
    for (std::string name; std::getline(applets, name);) {
      if (name.empty()) continue;
      ASSERT_EQ(symlink(busybox_.c_str(), (board_.bin() + "/" + name).c_str()), 0) << name;
    }
    ASSERT_EQ(access((board_.bin() + "/sed").c_str(), X_OK), 0) << "no applet links made";
  }

  // A firmware tool that prints `output` whatever its arguments. It may replace an applet's link
  // (busybox has a blkid): written through, the link would overwrite busybox itself.
  void stand_in(const std::string &tool, const std::string &output) const {
    const std::string text = board_.path("/" + tool + ".out");
    tqtest::write_file_at(text, output);
    unlink((board_.bin() + "/" + tool).c_str());
    tqtest::write_file_at(board_.bin() + "/" + tool, "#!" + busybox_ + " sh\ncat " + text + "\n", 0755);
  }

  std::string ash(const std::string &line) const { return run(busybox_, {"sh", "-c", line}, {"PATH=" + board_.bin()}); }

  std::string busybox_;
  tqtest::Board board_;
};

TEST_F(BusyboxLines, EveryPipelineGivesWhatTheLibraryParses) {
  const std::string mtd = board_.path("/proc/mtd");
  tqtest::write_file_at(mtd,
                        "dev:    size   erasesize  name\n"
                        "mtd0: 00030000 00010000 \"u-boot\"\n"
                        "mtd2: 00010000 00010000 \"ART\"\n"
                        "mtd5: 00040000 00020000 \"Setting0\"\n"
                        "mtd6: 00f80000 00010000 \"firmware\"\n");
  const std::string blkid =
      "/dev/mmcblk0p1: PARTLABEL=\"0:SBL1\"\n"
      "/dev/mmcblk0p4: LABEL=\"factory-partition-table\"\n"
      "/dev/mmcblk0p5: PARTLABEL=\"0:ART\" PARTUUID=\"9f2b\"\n"
      "/dev/mmcblk0p7: PARTLABEL=\"Factory\"\n";
  const std::string ubinfo =
      "Present UBI devices:            ubi0\n\n"
      "Volume ID:   0 (on ubi0)\nType:        dynamic\nAlignment:   1\nSize:        38 LEBs\n"
      "State:       OK\nName:        kernel\n"
      "Volume ID:   2 (on ubi1)\nType:        static\nAlignment:   1\nSize:        2 LEBs\n"
      "Data bytes:  258048 bytes\nState:       OK\nName:        factory\n";
  const std::string art = board_.path("/dev/mtdblock2");
  tqtest::write_file_at(art, std::string(64, '\xff') + "Ab3dE6gH9k" + std::string(0x100 - 74, '\0') + "Pw3xQ9mZk2\n");

  struct Row {
    const char *what;
    std::string line;
    const char *tool;  // the stand-in feeding the line, or nullptr
    std::string tool_output;
    std::string expected;
  };
  const Row rows[] = {
      {"factory model", command_line(lines::kFactoryModel, "/etc/fw_env.config"), "fw_printenv",
       "ethaddr=00:11:22:33:44:55\nmodel=ORB-X1\npartner=kestrel\n", "model=ORB-X1\n"},
      {"factory value keeps later '='", command_line(lines::kFactoryValue, "/etc/fw_env.config", "partner"),
       "fw_printenv", "partner=kest=rel\n", "kest=rel\n"},
      {"mtd art, upper case", command_line(lines::kMtdArt, mtd), nullptr, "", "mtd2\n"},
      {"mtd setting0", command_line(lines::kMtdSetting0, mtd), nullptr, "", "mtd5\n"},
      {"blkid art or factory", lines::kBlkidArtOrFactory, "blkid", blkid, "mmcblk0p5\nmmcblk0p7\n"},
      {"blkid factory", lines::kBlkidFactory, "blkid", blkid, "mmcblk0p7\n"},
      {"ubi volume, option after the pattern", lines::kUbiFactory, "ubinfo", ubinfo, "ubi1_2\n"},
      {"password at a decimal offset", command_line(lines::kPasswordBytes, art, "64"), nullptr, "", "Ab3dE6gH9k"},
      {"password at an arithmetic offset", command_line(lines::kPasswordBytes, art, "$((0x100))"), nullptr, "",
       "Pw3xQ9mZk2"},
      {"mii_mgr register 2", lines::kMiiMgrReg2, "mii_mgr", "Get: phy[5].reg[2] = 03a2\n", "03a2\n"},
      {"mii_mgr register 3", lines::kMiiMgrReg3, "mii_mgr", "Get: phy[5].reg[3] = a411\n", "a411\n"},
      {"mdio register 2", lines::kMdioReg2, "mdio", "0x03a2\n", "03a2\n"},
      {"mdio register 3", lines::kMdioReg3, "mdio", "0xa411\n", "a411\n"},
  };
  for (const Row &row : rows) {
    if (row.tool != nullptr) stand_in(row.tool, row.tool_output);
    EXPECT_EQ(ash(row.line), row.expected) << row.what << ": " << row.line;
  }
}

}  // namespace
