/*
 * Exercises tq_get_pid and tq_uptime, partly against the running system and partly against files
 * in a Board that takes the place of the system root. Spawned sleepers supply known first
 * arguments, while the Board tests write /proc entries and have the library read them under
 * UseBoard. The fixture compares the number of open descriptors before and after a test, so a
 * lookup that leaks one fails even when its result is right.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "support/fixture.h"

namespace {

class Processes : public testing::Test {
 protected:
  void SetUp() override { fds_before_ = tqtest::open_fd_count(); }
  void TearDown() override { EXPECT_EQ(tqtest::open_fd_count(), fds_before_); }

 private:
  int fds_before_ = 0;
};

// A sleeping process whose first argument is `argv0`; killed and reaped on destruction.
class Sleeper {
 public:
  // argv[0] is independent of the path handed to posix_spawn, so /bin/sleep runs under a name of
  // the test's choosing.
  explicit Sleeper(const std::string &argv0) {
    char *const argv[] = {const_cast<char *>(argv0.c_str()), const_cast<char *>("60"), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
    // The kernel fills in the command line a little after the spawn has returned.
    const std::string cmdline = "/proc/" + std::to_string(pid_) + "/cmdline";
    // rfind with position 0 is a prefix test: it gives 0 only when the command line begins with
    // argv0. The wait is bounded at 1000 tries of 1 ms, so a failed spawn cannot hang the test.
    for (int i = 0; i < 1000 && tqtest::read_file_at(cmdline).rfind(argv0, 0) != 0; ++i) usleep(1000);
  }
  ~Sleeper() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

TEST_F(Processes, PidIsFoundByAPrefixOfTheFirstArgument) {
  // The test's own pid in the name keeps the sleepers of a parallel run from matching.
  const std::string name = "tqpid" + std::to_string(getpid()) + "sleeper";
  const Sleeper first(name), second(name + "-two");
  const int lower = std::min(first.pid(), second.pid());
  EXPECT_EQ(tq_get_pid(name.c_str()), lower);  // both match; /proc lists the lower id first
  EXPECT_EQ(tq_get_pid((name + "-two").c_str()), second.pid());
  EXPECT_EQ(tq_get_pid(name.substr(0, name.size() - 3).c_str()), lower);
  EXPECT_EQ(tq_get_pid(name.substr(5).c_str()), -1);  // not at the start
  EXPECT_EQ(tq_get_pid(("/bin/" + name).c_str()), -1);
  EXPECT_EQ(tq_get_pid(nullptr), -1);
}

TEST_F(Processes, PidLookupUnderTheSystemRoot) {
  const tqtest::Board board;
  board.write("/proc/10/cmdline", "");  // a kernel thread
  board.write("/proc/10/comm", "kworker\n");
  // The length 21 is 17 for the path, 2 for -f and 2 for the NULs; without it the string would end
  // at the first NUL.
  board.write("/proc/20/cmdline", std::string("/usr/sbin/daemond\0-f\0", 21));
  board.write("/proc/3.4/cmdline", "dotted");
  // Not process ids: each would read as 0 (kill(0) signals the caller's group) or overflow.
  board.write("/proc/sys1/cmdline", "named");
  board.write("/proc/0/cmdline", "zero");
  board.write("/proc/99999999999/cmdline", "huge");
  board.write("/proc/40", "a file, not a process folder");
  board.mkdir("/proc/sys");
  // Of the 60 characters stored, a 49-character prefix finds pid 50 and a 50-character one does
  // not, which fixes the longest name that can match.
  const std::string long_arg(60, 'L');
  board.write("/proc/50/cmdline", long_arg + std::string("\0", 1));
  const tqtest::UseBoard use(board);
  struct Case {
    std::string name;
    int pid;
  } const cases[] = {
      {"kworker", -1},
      {"/usr/sbin/daemond", 20},
      {"/usr/sbin/d", 20},
      {"daemond", -1},
      {"/usr/sbin/daemond -f", -1},
      {"dotted", -1},
      {long_arg.substr(0, 49), 50},
      {long_arg.substr(0, 50), -1},
      {"named", -1},
      {"zero", -1},
      {"huge", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(tq_get_pid(c.name.c_str()), c.pid) << c.name;

  board.remove("/proc");
  EXPECT_EQ(tq_get_pid("x"), -1);
}

TEST_F(Processes, UptimeIsTheWholeSecondsOfTheFirstField) {
  const tqtest::Board board;
  const tqtest::UseBoard use(board);
  struct Case {
    const char *content;
    long seconds;
  } const cases[] = {
      {"12345.67 54321.00\n", 12345}, {"7.99 1.00\n", 7}, {"  42\n", 42}, {"", -1}, {"up 3 days\n", -1},
      {"-5.00 3.00\n", -1},  // garbage, not a time before boot
  };
  for (const Case &c : cases) {
    board.write("/proc/uptime", c.content);
    EXPECT_EQ(tq_uptime(), c.seconds) << c.content;
  }
  board.remove("/proc/uptime");
  EXPECT_EQ(tq_uptime(), -1);
}

TEST_F(Processes, UptimeOfThisMachine) {
  const long first = tq_uptime();
  EXPECT_GT(first, 0);
  // Equality is allowed because both calls can fall in the same second.
  EXPECT_LE(first, tq_uptime());
}

}  // namespace
