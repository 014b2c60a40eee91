// exec: a program without a shell and with a 30-second limit, as the platform operations run
// theirs, its output passed straight through: tq_exec's caller buffers would cut it.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands.h"
#include "exec/child_wait.h"
#include "exec/search_list.h"
#include "sys/clock.h"
#include "sys/handles.h"

extern char **environ;

namespace tqutil {

namespace {

constexpr int kLimitMs = 30000;

// Standard output and error are ours, inherited; 0 or posix_spawn's error.
int start(pid_t &pid, std::vector<char *> &argv) {
  // With PATH unset, the list that tq_exec searches.
  setenv("PATH", tq::exec::kDefaultSearchList, 0);
  // A SIGCHLD ignored by whoever started us would take the program's status with it.
  signal(SIGCHLD, SIG_DFL);
  int rc = posix_spawnp(&pid, argv[1], nullptr, nullptr, argv.data() + 1, environ);
  if (rc == ENOEXEC) {
    // A script without an interpreter line, run by the shell as a path search would.
    argv[0] = const_cast<char *>("/bin/sh");
    rc = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ);
  }
  return rc;
}

constexpr int kStopped = -1, kStatusLost = -2;

// The program's wait status, or kStopped when it was stopped at the limit.
int wait_within_limit(pid_t pid) {
  const int64_t deadline = tq::monotonic_ms() + kLimitMs;
  const tq::UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  int interval = 1;  // kernels without pidfd: recheck at a rising interval
  for (;;) {
    int wstatus = 0;
    const pid_t waited = tq::wait_child(pid, &wstatus, WNOHANG);
    if (waited == pid) return wstatus;
    if (waited < 0) return kStatusLost;
    const int left = tq::ms_until(deadline);
    if (left == 0) {
      kill(pid, SIGKILL);
      tq::wait_child(pid, nullptr);
      return kStopped;
    }
    if (pidfd) {
      pollfd fd = {pidfd.get(), POLLIN, 0};
      poll(&fd, 1, left);
    } else {
      poll(nullptr, 0, std::min(left, interval));
      interval = std::min(interval * 2, 64);
    }
  }
}

}  // namespace

int cmd_exec(int argc, char **argv) {
  if (argc < 2) return usage_error("exec", "needs -- PROG [ARGS]");
  // Slot 0 is spare for the shell that runs a script without an interpreter line.
  std::vector<char *> args(1, nullptr);
  args.insert(args.end(), argv + 1, argv + argc);
  args.push_back(nullptr);
  std::fflush(nullptr);
  pid_t pid = -1;
  const int rc = start(pid, args);
  if (rc != 0) {
    // As a shell reports it: 127 not found, 126 found but not runnable.
    complain("tqutil exec: %s: %s", argv[1], std::strerror(rc));
    return rc == ENOENT ? 127 : rc == EACCES || rc == EISDIR ? 126 : kNo;
  }
  const int wstatus = wait_within_limit(pid);
  if (wstatus == kStopped) {
    complain("tqutil exec: %s: stopped at the 30-second limit", argv[1]);
    return 124;
  }
  if (wstatus == kStatusLost) {
    complain("tqutil exec: %s: its exit status could not be had: %s", argv[1], std::strerror(errno));
    return kNo;
  }
  if (WIFSIGNALED(wstatus)) {
    complain("tqutil exec: %s killed by signal %d", argv[1], WTERMSIG(wstatus));
    return 128 + WTERMSIG(wstatus);
  }
  return WEXITSTATUS(wstatus);
}

}  // namespace tqutil
