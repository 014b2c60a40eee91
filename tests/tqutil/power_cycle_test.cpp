// usb-power-cycle on a copy of pk84, whose USB power line is sys/class/gpio/gpio512/value (on at 1).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "run_tool.h"
#include "support/seccomp_filter.h"

extern char **environ;

namespace {

using tqutil_test::BoardCopy;
using tqutil_test::on_example;

// The path is relative to the board's root, not to the machine's own /sys.
constexpr char kLine[] = "/sys/class/gpio/gpio512/value";

// tqutil tells beforehand whether a board can power-cycle by running the library where no program
// may start; without seccomp (qemu-user) it cannot tell, and says nothing before switching.
const char *cannot_tell_beforehand() {
  // The probe installs a filter that refuses getppid with EPERM. That call has no failure of its
  // own, so getting EPERM back shows that filters really take effect here.
  return tqtest::seccomp_unavailable([] {
    // The filter loads the system call number and compares it with getppid: equal falls through to
    // the EPERM return, anything else jumps over one instruction to the allow.
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getppid, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return tqtest::install_seccomp_filter(code, sizeof code / sizeof code[0]) && syscall(SYS_getppid) < 0 &&
           errno == EPERM;
  });
}

TEST(ToolPowerCycle, DrivesTheDescribedLine) {
  const bool announced = cannot_tell_beforehand() == nullptr;
  const BoardCopy pk84("pk84");
  // The start value is neither "0" nor "1", so the "1" read at the end must have been written by
  // the tool.
  pk84.board().write(kLine, "unset\n");
  const auto r = pk84.run({"usb-power-cycle", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(announced ? "switching USB power off for 1 s\n" : "") + "USB power cycled\n");
  EXPECT_EQ(r.err, "") << "no countdown when standard error is no terminal";
  EXPECT_EQ(pk84.board().read(kLine), "1\n") << "ends switched on";
}

TEST(ToolPowerCycle, BoardWithoutAWaySaysSoBeforeSwitching) {
  // Without the filter the tool would learn that it cannot switch only by trying, and the message
  // expected below would not apply.
  if (const char *why = cannot_tell_beforehand()) GTEST_SKIP() << why;
  // vy52 has no USB power line; the copy of pk84 has a description that cannot be parsed.
  const BoardCopy broken("pk84");
  broken.board().write("/proc/tq-hw-info/usb-reset", "gpio512;1\n");
  for (const auto &r : {on_example("vy52", {"usb-power-cycle", "5"}), broken.run({"usb-power-cycle", "5"})}) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "") << "nothing announced";
    EXPECT_NE(r.err.find("cannot power-cycle its USB port; nothing was switched"), std::string::npos) << r.err;
  }
}

TEST(ToolPowerCycle, AStopSignalSwitchesThePowerBackOn) {
  for (const int sig : {SIGINT, SIGTERM}) {
    const BoardCopy pk84("pk84");
    pk84.board().write(kLine, "1\n");
    // The 60 s pause is far longer than the 10 s wait below, so the signal lands while the power
    // is off.
    std::vector<std::string> args =
        tqutil_test::tqutil_command({"--root", pk84.board().root(), "usb-power-cycle", "60"});
    std::vector<char *> argv;
    // argv points into the strings of args, which must stay unchanged until the spawn.
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    const auto start = std::chrono::steady_clock::now();
    // Signalling before the line reads "0" would prove nothing, as the power would not have been
    // off yet.
    while (pk84.board().read(kLine) != "0\n" && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
      usleep(10000);
    // EXPECT, not ASSERT: on failure the test must still go on to signal the child and reap it.
    EXPECT_EQ(pk84.board().read(kLine), "0\n") << "the power never went off";
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The tool has to catch the signal and exit by itself, with 130 for SIGINT (128 + 2) and 143
    // for SIGTERM (128 + 15). Death by the signal itself fails here.
    ASSERT_TRUE(WIFEXITED(status)) << sig;
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig) << "a pause waited out ends with 0";
    EXPECT_EQ(pk84.board().read(kLine), "1\n") << "left switched off after signal " << sig;
  }
}

}  // namespace
