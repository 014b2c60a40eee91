#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "support/fixture.h"
#include "support/leak_checked.h"
#include "support/seccomp_filter.h"

namespace {

using Clock = std::chrono::steady_clock;

using TqExec = tqtest::LeakCheckedTest;

// Sets or unsets PATH for one scope.
class ScopedPath {
 public:
  explicit ScopedPath(std::optional<std::string> value) {
    // The old value is copied, because setenv and unsetenv may invalidate the pointer from getenv;
    // an empty optional records that PATH was unset.
    if (const char *old = std::getenv("PATH")) old_ = old;
    if (value)
      setenv("PATH", value->c_str(), 1);
    else
      unsetenv("PATH");
  }
  ~ScopedPath() {
    if (old_)
      setenv("PATH", old_->c_str(), 1);
    else
      unsetenv("PATH");
  }

 private:
  std::optional<std::string> old_;
};

// Changes the working directory for one scope.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string &dir) {
    char buf[4096];
    old_ = getcwd(buf, sizeof buf) ? buf : "/";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~ScopedCwd() { (void)chdir(old_.c_str()); }

 private:
  std::string old_;
};

// Makes pidfd_open fail with ENOSYS in this process and its children, as on kernels before 5.3.
bool refuse_pidfd() {
  // The filter loads the system call number; on a match the jump falls through to the ENOSYS
  // return, otherwise it skips one instruction to the allow.
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  // Installing is not taken as proof: a real pidfd_open call must fail with ENOSYS before this
  // reports true. A seccomp filter cannot be removed again, so the caller has to be a process that
  // may keep it.
  return tqtest::install_seccomp_filter(code, sizeof code / sizeof code[0]) &&
         syscall(SYS_pidfd_open, getpid(), 0) < 0 && errno == ENOSYS;
}

const char *pidfd_filter_unavailable() { return tqtest::seccomp_unavailable(refuse_pidfd); }

TEST_F(TqExec, ExitStatusIsStoredOnlyForANormalExit) {
  struct Case {
    const char *script;
    int status;
  } const cases[] = {
      {"exit 0", 0},         {"exit 3", 3},
      {"exit 255", 255},     {"kill -9 $$", -1},  // ended by a signal: the preset stays
      {"kill -TERM $$", -1},
  };
  for (const Case &c : cases) {
    int status = -1;
    EXPECT_EQ(tq_exec(&status, nullptr, nullptr, nullptr, nullptr, "sh", "-c", c.script, nullptr), 0) << c.script;
    EXPECT_EQ(status, c.status) << c.script;
  }
}

TEST_F(TqExec, BothStreamsAreStoredUpToTheirCapacityWithoutATerminator) {
  char out[8], err[8];
  std::memset(out, 'X', sizeof out);
  std::memset(err, 'X', sizeof err);
  // The lengths go in as capacities and come back as bytes stored: of 12345 four bytes fit and the
  // fifth is dropped, while oops uses 4 of 8. The remaining X bytes show that no NUL is added.
  size_t out_len = 4, err_len = sizeof err;
  int status = -1;
  ASSERT_EQ(
      tq_exec(&status, out, &out_len, err, &err_len, "sh", "-c", "printf 12345; printf oops >&2; exit 1", nullptr), 0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out_len, 4U);
  EXPECT_EQ(std::string(out, sizeof out), "1234XXXX");
  EXPECT_EQ(err_len, 4U);
  EXPECT_EQ(std::string(err, sizeof err), "oopsXXXX");

  // A buffer without its length, or a length without its buffer, collects nothing.
  std::memset(out, 'X', sizeof out);
  err_len = sizeof err;
  ASSERT_EQ(tq_exec(&status, out, nullptr, nullptr, &err_len, "sh", "-c", "echo hi; echo hi >&2", nullptr), 0);
  EXPECT_EQ(std::string(out, sizeof out), "XXXXXXXX");
  EXPECT_EQ(err_len, sizeof err);
}

TEST_F(TqExec, ArgumentsReachTheProgramExactlyAsPassed) {
  char out[256];
  size_t len = sizeof out;
  int status = -1;
  // printf repeats its format for each argument, so the brackets show where arguments begin and
  // end: the empty one survives, and shell characters arrive unexpanded.
  ASSERT_EQ(tq_exec(&status, out, &len, nullptr, nullptr, "printf", "[%s]", "a b", "", "$(id)", "'q'", ";|&", nullptr),
            0);
  EXPECT_EQ(std::string(out, len), "[a b][][$(id)]['q'][;|&]");

  // Argument 0 is the name as given, not the path that the lookup found.
  len = sizeof out;
  // The capacity had to be set again, since the call before replaced it with a count. The expected
  // 23 bytes are 4 for cat and its NUL and 19 for the path and its NUL.
  ASSERT_EQ(tq_exec(&status, out, &len, nullptr, nullptr, "cat", "/proc/self/cmdline", nullptr), 0);
  EXPECT_EQ(std::string(out, len), std::string("cat\0/proc/self/cmdline\0", 23));
}

TEST_F(TqExec, SearchPathRules) {
  const tqtest::Board board;
  board.write("/plain/prog", "#!/bin/sh\nexit 9\n", 0644);  // not executable
  board.write("/exec/prog", "#!/bin/sh\nexit 4\n", 0755);
  board.mkdir("/dir/prog");  // executable, but not a regular file
  const std::string plain = board.path("/plain"), exec = board.path("/exec"), dir = board.path("/dir");
  struct Case {
    std::string path;
    bool in_exec_dir;  // run from the folder that holds the executable
    int result;
  } const cases[] = {
      {plain + ":" + exec, false, 0},  // a non-executable first match is passed over
      {exec + "/", false, 0},          // trailing slash
      {plain + "::" + dir, true, 0},   // an empty entry is the current directory
      {dir + ":" + exec, false, 0},    // a directory of that name is passed over
      {":" + exec + "/", false, 0},
      {plain + ":" + dir, true, -1},  // no empty entry: the current directory is not searched
      {plain + ":" + dir + ":/nonexistent", false, -1},
  };
  for (const Case &c : cases) {
    const ScopedPath path(c.path);
    // Built in place: a temporary ScopedCwd would change the folder back when it was destroyed.
    const std::optional<ScopedCwd> cwd = c.in_exec_dir ? std::optional<ScopedCwd>(std::in_place, exec) : std::nullopt;
    int status = -1;
    errno = 0;
    EXPECT_EQ(tq_exec(&status, nullptr, nullptr, nullptr, nullptr, "prog", nullptr), c.result) << c.path;
    // The prog in /exec exits with 4; a 9 would mean that the non-executable file was run.
    EXPECT_EQ(status, c.result == 0 ? 4 : -1) << c.path;
    if (c.result != 0) {
      EXPECT_EQ(errno, ENOENT) << c.path;
    }
  }
}

TEST_F(TqExec, APathIsRunWithoutALookupAndMustBeAnExecutableFile) {
  const tqtest::Board board;
  // Exits with 0 only when the first argument is reload, so the status also proves that the
  // argument arrived.
  board.write("/etc/init.d/network", "#!/bin/sh\n[ \"$1\" = reload ] || exit 1\nexit 0\n", 0755);
  board.write("/etc/init.d/plain", "#!/bin/sh\nexit 0\n", 0644);
  // With no usable folder in PATH, success can come only from the path given as the program.
  const ScopedPath path(std::string("/nonexistent"));
  int status = -1;
  EXPECT_EQ(tq_exec(&status, nullptr, nullptr, nullptr, nullptr, board.path("/etc/init.d/network").c_str(), "reload",
                    nullptr),
            0);
  EXPECT_EQ(status, 0);

  for (const std::string &p : {board.path("/etc/init.d/plain"), board.path("/etc/init.d"), board.path("/missing")}) {
    status = -1;
    EXPECT_EQ(tq_exec(&status, nullptr, nullptr, nullptr, nullptr, p.c_str(), nullptr), -1) << p;
    EXPECT_EQ(status, -1) << p;
  }
}

TEST_F(TqExec, WithoutPathTheBuiltInListIsSearched) {
  const ScopedPath path(std::nullopt);
  int status = -1;
  EXPECT_EQ(tq_exec(&status, nullptr, nullptr, nullptr, nullptr, "sh", "-c", "exit 7", nullptr), 0);
  EXPECT_EQ(status, 7);
}

TEST_F(TqExec, WithoutPathTheFileFoundIsTheOneStarted) {
  // libc's own list when PATH is unset is /bin:/usr/bin: a program found only in /usr/sbin tells
  // whether the file the lookup chose is started or the name is searched again.
  if (const char *why = tqtest::private_mounts_unavailable()) GTEST_SKIP() << why;
  const tqtest::Board board;
  board.tool("tq-sbin-only", "echo found; exit 5");
  tqtest::in_child([&] {
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    // A bind mount would spread to other namespaces while / is shared, so propagation is cut after
    // unshare and before the mount below.
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    ASSERT_EQ(mount(board.bin().c_str(), "/usr/sbin", nullptr, MS_BIND, nullptr), 0);
    const ScopedPath path(std::nullopt);
    char out[16];
    size_t len = sizeof out;
    int status = -1;
    EXPECT_EQ(tq_exec(&status, out, &len, nullptr, nullptr, "tq-sbin-only", nullptr), 0);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(std::string(out, len), "found\n");
  });
}

TEST_F(TqExec, WithSigchldIgnoredTheRunCountsWithAnUnknownStatus) {
  // The kernel reaps such a child at once: its output is all there, its status is gone.
  tqtest::in_child([] {
    ASSERT_NE(signal(SIGCHLD, SIG_IGN), SIG_ERR);
    char out[16];
    size_t len = sizeof out;
    // Preset to 42 rather than -1, so the -1 below shows that the call itself stored it.
    int status = 42;
    EXPECT_EQ(tq_exec(&status, out, &len, nullptr, nullptr, "sh", "-c", "echo ran; exit 3", nullptr), 0);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(std::string(out, len), "ran\n");
  });
}

TEST_F(TqExec, ProgramsThatCannotBeStartedAfterTheLookup) {
  const tqtest::Board board;
  board.write("/bin/bare", "echo run by the shell \"$1\"\nexit 6\n", 0755);  // no interpreter line
  // It passes the check for an executable file and fails only when the kernel looks for its
  // interpreter; the call then returns 0 with status 127 and no output.
  board.write("/bin/lost", "#!/nonexistent/interpreter\n", 0755);
  char out[64];
  size_t len = sizeof out;
  int status = -1;
  EXPECT_EQ(tq_exec(&status, out, &len, nullptr, nullptr, board.path("/bin/bare").c_str(), "x", nullptr), 0);
  EXPECT_EQ(status, 6);
  EXPECT_EQ(std::string(out, len), "run by the shell x\n");

  status = -1;
  len = sizeof out;
  EXPECT_EQ(tq_exec(&status, out, &len, nullptr, nullptr, board.path("/bin/lost").c_str(), nullptr), 0);
  EXPECT_EQ(status, 127);
  EXPECT_EQ(len, 0U);
}

TEST_F(TqExec, OutputBeyondThePipeBufferDoesNotStallTheProgram) {
  char out[16], err[16];
  size_t out_len = sizeof out, err_len = sizeof err;
  int status = -1;
  // A stalled program would be stopped at the limit: -1 and ETIME, not its own status.
  ASSERT_EQ(
      tq_exec(&status, out, &out_len, err, &err_len, "sh", "-c",
              "head -c 1048576 /dev/zero | tr '\\0' o; head -c 1048576 /dev/zero | tr '\\0' e >&2; exit 5", nullptr),
      0);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(std::string(out, out_len), std::string(16, 'o'));
  EXPECT_EQ(std::string(err, err_len), std::string(16, 'e'));

  // Nothing asked for: the output is still read and dropped.
  status = -1;
  ASSERT_EQ(tq_exec(&status, nullptr, nullptr, nullptr, nullptr, "head", "-c", "1048576", "/dev/zero", nullptr), 0);
  EXPECT_EQ(status, 0);
}

// A daemon that the program starts keeps the output pipes open: the call returns once the program
// has exited, while the daemon still runs (waiting for the pipes would run into the limit).
void expect_call_returns_before_the_left_behind_process_ends() {
  char out[64];
  size_t len = sizeof out;
  int status = -1;
  ASSERT_EQ(tq_exec(&status, out, &len, nullptr, nullptr, "sh", "-c", "sleep 60 & echo $!", nullptr), 0);
  EXPECT_EQ(status, 0);
  const pid_t left = std::atoi(std::string(out, len).c_str());
  ASSERT_GT(left, 1);
  EXPECT_EQ(kill(left, 0), 0) << "the call waited for the process left behind";
  kill(left, SIGKILL);
}

TEST_F(TqExec, WithoutPidfdTheChildIsStillSeenToEndAtOnce) {
  if (const char *why = pidfd_filter_unavailable()) GTEST_SKIP() << why;
  tqtest::in_child([] {
    ASSERT_TRUE(refuse_pidfd());
    struct Case {
      const char *script;
      int status;
      std::string out, err;
    } const cases[] = {
        {"echo out; echo err >&2; exit 3", 3, "out\n", "err\n"},
        {"sleep 0.3; echo late", 0, "late\n", ""},
        {"head -c 1048576 /dev/zero | tr '\\0' o; exit 5", 5, std::string(16, 'o'), ""},
    };
    // An end not seen would run into the limit: -1 and ETIME.
    for (const Case &c : cases) {
      char out[16], err[16];
      size_t out_len = sizeof out, err_len = sizeof err;
      int status = -1;
      ASSERT_EQ(tq_exec(&status, out, &out_len, err, &err_len, "sh", "-c", c.script, nullptr), 0) << c.script;
      EXPECT_EQ(status, c.status) << c.script;
      EXPECT_EQ(std::string(out, out_len), c.out) << c.script;
      EXPECT_EQ(std::string(err, err_len), c.err) << c.script;
    }
    expect_call_returns_before_the_left_behind_process_ends();
  });
}

TEST_F(TqExec, AProcessLeftBehindWithThePipesDoesNotHoldTheCall) {
  expect_call_returns_before_the_left_behind_process_ends();
}

TEST_F(TqExec, InvalidArgumentsFailWithoutRunningAnything) {
  int status = -1;
  errno = 0;
  EXPECT_EQ(tq_exec(nullptr, nullptr, nullptr, nullptr, nullptr, "true", nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(tq_exec(&status, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(tq_exec(&status, nullptr, nullptr, nullptr, nullptr, "", nullptr), -1);
  EXPECT_EQ(status, -1);
}

TEST_F(TqExec, AProgramOverTheTimeLimitIsKilledAndReaped) {
  char out[16];
  size_t len = sizeof out;
  int status = -1;
  const auto start = Clock::now();
  errno = 0;
  // ETIME, not the status of a sleep that ran to its end: stopped at the limit.
  EXPECT_EQ(tq_exec(&status, out, &len, nullptr, nullptr, "sh", "-c", "echo $$; exec sleep 60", nullptr), -1);
  EXPECT_EQ(errno, ETIME);
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(status, -1);
  ASSERT_GT(len, 1U);
  const pid_t program = std::atoi(std::string(out, len).c_str());
  ASSERT_GT(program, 1);
  errno = 0;
  EXPECT_EQ(kill(program, 0), -1) << "still running";
  EXPECT_EQ(errno, ESRCH) << "killed and reaped";
  // TearDown checks that no zombie is left.
}

}  // namespace
