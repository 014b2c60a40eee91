// set_mac_by_device and the writer behind it: only the matching device section changes, the file
// comes out as libuci's commit writes it, and a failed write keeps the old file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tq-utils.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/fixture.h"
#include "support/uci_cli.h"

namespace {

const char *kNetwork =
    "# managed by netifd\n"
    "config interface 'loopback'\n"
    "\toption device 'lo'\n"
    "\toption proto \"static\"  # inline comment\n"
    "config device\n"
    "\tlist name 'eth1'\n"  // a list, not a single string: never matches
    "\toption type 'bridge'\n"
    "\n"
    "config device\n"
    "    option name 'eth0'\n"
    "    option macaddr '02:00:00:00:00:01'\n"
    "\n"
    "config device 'wan_dev'\n"
    "\toption name eth1\n"
    "\tlist ports 'lan1'\n"
    "\tlist ports 'lan 2'\n"
    "\toption descr 'it'\\''s'\n"
    "\n"
    "config device\n"
    "\toption name 'eth1'\n"
    "\toption mtu '1500'\n";

const char *kNetworkCommitted =
    "\n"
    "config interface 'loopback'\n"
    "\toption device 'lo'\n"
    "\toption proto 'static'\n"
    "\n"
    "config device\n"
    "\tlist name 'eth1'\n"
    "\toption type 'bridge'\n"
    "\n"
    "config device\n"
    "\toption name 'eth0'\n"
    "\toption macaddr '02:00:00:00:00:01'\n"
    "\n"
    "config device 'wan_dev'\n"
    "\toption name 'eth1'\n"
    "\tlist ports 'lan1'\n"
    "\tlist ports 'lan 2'\n"
    "\toption descr 'it'\\''s'\n"
    "\toption macaddr '02:AB:CD:12:34:57'\n"
    "\n"
    "config device\n"
    "\toption name 'eth1'\n"
    "\toption mtu '1500'\n"
    "\n";

bool no_temporary_files(const std::string &folder) {
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind(".network.", 0) == 0) return false;
  return true;
}

TEST(SetMacByDevice, ChangesOnlyTheFirstMatchingDeviceSection) {
  tqtest::Board board;
  board.uci("network", kNetwork);
  const tqtest::UseBoard use(board);
  set_mac_by_device("eth1", "02:AB:CD:12:34:57");
  EXPECT_EQ(board.read("/etc/config/network"), kNetworkCommitted);

  // An existing option is replaced where it stands.
  set_mac_by_device("eth0", "02:00:00:00:00:02");
  const std::string text = board.read("/etc/config/network");
  EXPECT_NE(text.find("\toption name 'eth0'\n\toption macaddr '02:00:00:00:00:02'\n\n"), std::string::npos) << text;
  EXPECT_TRUE(no_temporary_files(board.path("/etc/config")));
}

// The file we write is the one the firmware's own `uci set` + `uci commit` writes, byte for byte, so
// `uci show` sees the configuration as before plus the one change; with an override in
// /var/run/uci, that is the file written. (The board has no /tmp: writing needs none.)
TEST(SetMacByDevice, WritesWhatTheRealUciCommitWrites) {
  if (const char *why = tqtest::uci_cli_unavailable("network")) GTEST_SKIP() << why;
  const char *kPlain = "config device\n\toption name 'eth1'\n";
  const struct {
    const char *device, *key;
    bool overridden;
  } cases[] = {{"eth1", "network.wan_dev.macaddr", false},
               {"eth0", "network.@device[1].macaddr", false},
               {"eth1", "network.wan_dev.macaddr", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.device) + (c.overridden ? ", overridden" : ""));
    const std::string file = c.overridden ? "/var/run/uci/network" : "/etc/config/network";
    tqtest::Board ours, theirs;
    for (const tqtest::Board *b : {&ours, &theirs}) {
      b->uci("network", c.overridden ? kPlain : kNetwork);
      if (c.overridden) b->write(file, kNetwork);
    }
    theirs.mkdir("/tmp");  // libuci creates only the last folder of its delta folder
    const std::string before = tqtest::uci_cli(ours, {"show", "network"}).out;
    {
      const tqtest::UseBoard use(ours);
      set_mac_by_device(c.device, "02:AB:CD:12:34:57");
    }
    ASSERT_EQ(tqtest::uci_cli(theirs, {"set", std::string(c.key) + "=02:AB:CD:12:34:57"}).status, 0);
    ASSERT_EQ(tqtest::uci_cli(theirs, {"commit", "network"}).status, 0);
    const tqtest::UciRun shown = tqtest::uci_cli(ours, {"show", "network"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.out, before);
    EXPECT_EQ(shown.out, tqtest::uci_cli(theirs, {"show", "network"}).out);
    EXPECT_EQ(ours.read(file), theirs.read(file));
    if (c.overridden) {
      EXPECT_EQ(ours.read("/etc/config/network"), kPlain);
    }
  }
}

TEST(SetMacByDevice, ConcurrentWritersLoseNoChange) {
  constexpr int kWriters = 8;
  tqtest::Board board;
  std::string text;
  for (int i = 0; i < kWriters; ++i) text += "config device\n\toption name 'eth" + std::to_string(i) + "'\n";
  board.uci("network", text);
  const tqtest::UseBoard use(board);
  const int fds = tqtest::open_fd_count();
  pid_t writers[kWriters];
  for (int i = 0; i < kWriters; ++i) {
    writers[i] = fork();
    ASSERT_GE(writers[i], 0);
    if (writers[i] == 0) {
      set_mac_by_device(("eth" + std::to_string(i)).c_str(), ("02:00:00:00:00:0" + std::to_string(i)).c_str());
      _exit(0);
    }
  }
  for (const pid_t pid : writers) waitpid(pid, nullptr, 0);
  const std::string result = board.read("/etc/config/network");
  for (int i = 0; i < kWriters; ++i)
    EXPECT_NE(result.find("\toption name 'eth" + std::to_string(i) + "'\n\toption macaddr '02:00:00:00:00:0" +
                          std::to_string(i) + "'\n"),
              std::string::npos)
        << result;
  set_mac_by_device("eth0", "02:00:00:00:00:10");
  set_mac_by_device("eth9", "02:00:00:00:00:10");
  EXPECT_EQ(tqtest::open_fd_count(), fds);
}

// Whether process `pid` is blocked on a flock request, as /proc/locks shows it ("-> FLOCK").
bool waits_for_lock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  const std::string mark = " " + std::to_string(pid) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("-> FLOCK") != std::string::npos && line.find(mark) != std::string::npos) return true;
  return false;
}

// libuci's commit holds an exclusive flock on the file, renames its new file over it, then unlocks:
// we wait for that lock, and then work from the new file, not the one we locked.
TEST(SetMacByDevice, WaitsForUcisLockAndRereadsAFileReplacedMeanwhile) {
  tqtest::Board board;
  board.uci("network", kNetwork);
  const tqtest::UseBoard use(board);
  const std::string path = board.path("/etc/config/network");
  const int held = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    close(held);  // the lock belongs to the open file, which a copied descriptor would share
    set_mac_by_device("eth1", "02:AB:CD:12:34:57");
    _exit(0);
  }
  // Replaced only once the writer waits on the file it opened, so that it must look again.
  for (int i = 0; i < 10000 && !waits_for_lock(writer); ++i) usleep(1000);
  EXPECT_TRUE(waits_for_lock(writer)) << "did not wait for the lock";
  EXPECT_EQ(waitpid(writer, nullptr, WNOHANG), 0);
  EXPECT_EQ(board.read("/etc/config/network"), kNetwork);
  const std::string replaced = std::string(kNetwork) + "\nconfig device 'added'\n\toption name 'eth7'\n";
  board.write("/etc/config/network.new", replaced);
  ASSERT_EQ(rename(board.path("/etc/config/network.new").c_str(), path.c_str()), 0);
  close(held);  // unlocks
  int status = -1;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  const std::string result = board.read("/etc/config/network");
  EXPECT_NE(result.find("config device 'added'\n\toption name 'eth7'\n"), std::string::npos) << result;
  EXPECT_NE(result.find("\toption descr 'it'\\''s'\n\toption macaddr '02:AB:CD:12:34:57'\n"), std::string::npos)
      << result;
}

TEST(SetMacByDevice, KeepsTheFileModeAndFollowsASymlink) {
  tqtest::Board board;
  board.write("/etc/network.real", kNetwork, 0600);
  board.mkdir("/etc/config");
  ASSERT_EQ(symlink(board.path("/etc/network.real").c_str(), board.path("/etc/config/network").c_str()), 0);
  const tqtest::UseBoard use(board);
  set_mac_by_device("eth1", "02:AB:CD:12:34:57");
  struct stat link, real;
  ASSERT_EQ(lstat(board.path("/etc/config/network").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  ASSERT_EQ(stat(board.path("/etc/network.real").c_str(), &real), 0);
  EXPECT_EQ(real.st_mode & 07777, 0600U);
  EXPECT_EQ(board.read("/etc/network.real"), kNetworkCommitted);
}

TEST(SetMacByDevice, LeavesTheFileAloneWhenNothingMatchesOrItDoesNotParse) {
  struct Case {
    const char *text, *device;
  } cases[] = {
      {kNetwork, "eth9"},
      {kNetwork, "lo"},  // an interface's device option is no device section
      {"config device\n\toption name 'eth1'\n\toption mtu 'unterminated\n", "eth1"},
      {"option name 'eth1'\n", "eth1"},
  };
  for (const Case &c : cases) {
    tqtest::Board board;
    board.uci("network", c.text);
    struct stat before, after;
    ASSERT_EQ(stat(board.path("/etc/config/network").c_str(), &before), 0);
    const tqtest::UseBoard use(board);
    set_mac_by_device(c.device, "02:AB:CD:12:34:57");
    ASSERT_EQ(stat(board.path("/etc/config/network").c_str(), &after), 0);
    EXPECT_EQ(board.read("/etc/config/network"), c.text);
    EXPECT_EQ(before.st_ino, after.st_ino) << "rewritten for " << c.device;
  }
}

TEST(SetMacByDevice, MissingConfigurationAndNullArguments) {
  tqtest::Board board;
  board.mkdir("/etc/config");
  const tqtest::UseBoard use(board);
  set_mac_by_device("eth1", "02:AB:CD:12:34:57");
  EXPECT_FALSE(std::filesystem::exists(board.path("/etc/config/network")));
  board.uci("network", kNetwork);
  set_mac_by_device(nullptr, "02:AB:CD:12:34:57");
  set_mac_by_device("eth1", nullptr);
  EXPECT_EQ(board.read("/etc/config/network"), kNetwork);
}

// A large configuration, so that the rewrite can be cut at many points.
std::string large_network() {
  std::string text = kNetwork;
  for (int i = 0; i < 200; ++i)
    text += "\nconfig route\n\toption interface 'lan'\n\toption target '10.0." + std::to_string(i) + ".0'\n";
  return text;
}

TEST(SetMacByDevice, AWriteCutShortKeepsTheOldFile) {
  const std::string text = large_network();
  size_t committed_size = 0;
  {
    tqtest::Board board;
    board.uci("network", text);
    const tqtest::UseBoard use(board);
    set_mac_by_device("eth1", "02:AB:CD:12:34:57");
    committed_size = board.read("/etc/config/network").size();
    ASSERT_NE(board.read("/etc/config/network"), text);
  }
  for (const rlim_t limit :
       {rlim_t{0}, rlim_t{1}, rlim_t{4096}, rlim_t{committed_size / 2}, rlim_t{committed_size - 1}}) {
    tqtest::Board board;
    board.uci("network", text);
    tqtest::on_board(board, [&] {
      std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG at the limit
      const rlimit cap{limit, limit};
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cap), 0);
      set_mac_by_device("eth1", "02:AB:CD:12:34:57");
    });
    EXPECT_EQ(board.read("/etc/config/network"), text) << "cut at " << limit;
    EXPECT_TRUE(no_temporary_files(board.path("/etc/config"))) << "cut at " << limit;
  }
}

TEST(SetMacByDevice, AFullFilesystemKeepsTheOldFile) {
  if (const char *why = tqtest::private_mounts_unavailable()) GTEST_SKIP() << why;
  tqtest::Board board;
  board.mkdir("/etc/config");
  const std::string text = large_network();
  ASSERT_GT(text.size(), 8192U);
  tqtest::on_board(board, [&] {
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    // Room for the old file, not for a second copy beside it.
    ASSERT_EQ(mount("tmpfs", board.path("/etc/config").c_str(), "tmpfs", 0, "size=24k"), 0);
    tqtest::write_file_at(board.path("/etc/config/network"), text);
    set_mac_by_device("eth1", "02:AB:CD:12:34:57");
    EXPECT_EQ(board.read("/etc/config/network"), text);
    EXPECT_TRUE(no_temporary_files(board.path("/etc/config")));
  });
}

}  // namespace
