// The one way processes start: what reaches the child, what the deadline kills, what a wait waits for.
#include "exec/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/leak_checked.h"
#include "sys/clock.h"
#include "sys/fd_io.h"

namespace {

using tq::exec::Child;
using tq::exec::Plan;
using tq::exec::Waited;

using Spawn = tqtest::LeakCheckedTest;

struct TestPipe {
  int read_end = -1, write_end = -1;
  explicit TestPipe(int flags = O_CLOEXEC) {
    int fds[2];
    EXPECT_EQ(pipe2(fds, flags), 0);
    read_end = fds[0];
    write_end = fds[1];
  }
  ~TestPipe() {
    close_write();
    if (read_end >= 0) close(read_end);
  }
  void close_write() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
  // Everything up to the end of the pipe.
  std::string drain() const {
    std::string text;
    char buf[256];
    for (ssize_t n; (n = tq::read_some(read_end, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    return text;
  }
  std::string line() const {
    std::string text;
    char c;
    while (tq::read_some(read_end, &c, 1) == 1 && c != '\n') text += c;
    return text;
  }
};

// `sh -c script sh args...`
int start_shell(Child &child, const std::string &script, const Plan &plan, std::vector<std::string> args = {}) {
  args.insert(args.begin(), {"sh", "-c", script, "sh"});
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return child.start("/bin/sh", argv.data(), plan);
}

bool ends_within_seconds(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 100 && tqtest::process_running(pid); ++i) usleep(10000);
  return !tqtest::process_running(pid);
}

TEST_F(Spawn, AtTheDeadlineTheChildIsKilledAndReapedWithItsGroupWhenItLeadsOne) {
  for (const bool own_group : {true, false}) {
    TestPipe out;
    Plan plan;
    plan.out = out.write_end;
    plan.own_group = own_group;
    Child child;
    ASSERT_EQ(start_shell(child, "sleep 600 & echo $!; exec sleep 600", plan), 0);
    out.close_write();
    const pid_t grandchild = std::atoi(out.line().c_str());
    ASSERT_GT(grandchild, 1);
    EXPECT_EQ(child.wait(tq::monotonic_ms() + 200), Waited::kStopped);
    errno = 0;
    EXPECT_EQ(kill(child.pid(), 0), -1) << "still there";
    EXPECT_EQ(errno, ESRCH) << "killed and reaped";
    if (own_group) {
      EXPECT_TRUE(ends_within_seconds(grandchild, 10)) << "the group outlived the deadline";
    } else {
      EXPECT_TRUE(tqtest::process_running(grandchild)) << "a child alone was asked for";
      kill(grandchild, SIGKILL);
    }
  }
}

// Gathers what the child writes while the wait runs, as tq_exec does.
class Collector final : public tq::exec::Wake {
 public:
  bool woke(pollfd *fds, nfds_t) noexcept override {
    char buf[256];
    ssize_t n;
    while ((n = tq::read_some(fds[0].fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    if (n == 0) fds[0].fd = -1;  // at its end: out of the poll set
    return true;
  }
  std::string text;
};

TEST_F(Spawn, AChildThatClosesItsStreamsButRunsOnIsWaitedForUntilItsEnd) {
  struct Case {
    const char *script;
    int limit_ms;
    Waited waited;
  } const cases[] = {
      {"echo early; exec >&- 2>&-; sleep 0.3; exit 4", 60000, Waited::kEnded},
      {"echo early; exec >&- 2>&-; exec sleep 600", 300, Waited::kStopped},
  };
  for (const Case &c : cases) {
    TestPipe out(O_CLOEXEC | O_NONBLOCK);
    Plan plan;
    plan.out = plan.err = out.write_end;
    Child child;
    ASSERT_EQ(start_shell(child, c.script, plan), 0);
    out.close_write();
    Collector collector;
    tq::exec::Watch watch;
    watch.fds[0] = {out.read_end, POLLIN, 0};
    watch.count = 1;
    watch.wake = &collector;
    EXPECT_EQ(child.wait(tq::monotonic_ms() + c.limit_ms, &watch), c.waited) << c.script;
    EXPECT_EQ(collector.text, "early\n") << c.script;
    if (c.waited == Waited::kEnded) {
      ASSERT_TRUE(WIFEXITED(child.wait_status())) << c.script;
      EXPECT_EQ(WEXITSTATUS(child.wait_status()), 4) << c.script << ": the end of its output is not its end";
    }
  }
}

// The child's report on its own descriptors: which streams reach where, and whether the plan's
// sources stay open under their own numbers.
constexpr char kReport[] =
    "echo to-out; echo to-err >&2; for n in \"$@\"; do [ -e /proc/self/fd/$n ] && echo open $n; done";

TEST_F(Spawn, TheChildHasThePlannedStreamsAndNoOtherDescriptorOfThePlan) {
  // Without close-on-exec, as a careless caller opens them.
  TestPipe out(0), err(0);
  Plan plan;
  plan.in = tq::exec::kNullDevice;
  plan.out = out.write_end;
  plan.err = err.write_end;
  Child child;
  ASSERT_EQ(start_shell(child, std::string(kReport) + "; read -r line && echo read \"$line\"", plan,
                        {std::to_string(out.write_end), std::to_string(err.write_end)}),
            0);
  out.close_write();
  err.close_write();
  EXPECT_EQ(child.wait(), Waited::kEnded);
  EXPECT_EQ(out.drain(), "to-out\n") << "no source open in the child, nothing read from /dev/null";
  EXPECT_EQ(err.drain(), "to-err\n");
}

TEST(SpawnStreams, SourcesOnTheStandardNumbersReachTheirTargetsCrossed) {
  // Our output on the child's error and the reverse: one dup2 after the other would send both
  // streams to one place.
  TestPipe a, b;
  tqtest::in_child([&] {
    ASSERT_EQ(dup2(a.write_end, STDOUT_FILENO), STDOUT_FILENO);
    ASSERT_EQ(dup2(b.write_end, STDERR_FILENO), STDERR_FILENO);
    Plan plan;
    plan.out = STDERR_FILENO;
    plan.err = STDOUT_FILENO;
    Child child;
    ASSERT_EQ(start_shell(child, kReport, plan), 0);
    EXPECT_EQ(child.wait(), Waited::kEnded);
  });
  a.close_write();
  b.close_write();
  EXPECT_EQ(a.drain(), "to-err\n");
  EXPECT_EQ(b.drain(), "to-out\n");
}

}  // namespace
