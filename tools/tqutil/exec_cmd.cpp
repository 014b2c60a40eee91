// exec: a program without a shell and with a 30-second limit, as the platform operations run
// theirs, its output passed straight through: tq_exec's caller buffers would cut it.
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "exec/search_list.h"
#include "exec/spawn.h"
#include "sys/clock.h"

namespace tqutil {

namespace {

constexpr int kLimitMs = 30000;

}  // namespace

int cmd_exec(int argc, char **argv) {
  if (argc < 2) return usage_error("exec", "needs -- PROG [ARGS]");
  std::fflush(nullptr);
  // With PATH unset, the list that tq_exec searches.
  setenv("PATH", tq::exec::kDefaultSearchList, 0);
  // A SIGCHLD ignored by whoever started us would take the program's status with it.
  signal(SIGCHLD, SIG_DFL);
  // Standard output and error are ours, inherited.
  tq::exec::Plan plan;
  plan.search_path = true;
  tq::exec::Child child;
  const int rc = child.start(argv[1], argv + 1, plan);
  if (rc != 0) {
    // As a shell reports it: 127 not found, 126 found but not runnable.
    complain("tqutil exec: %s: %s", argv[1], std::strerror(rc));
    return rc == ENOENT ? 127 : rc == EACCES || rc == EISDIR ? 126 : kNo;
  }
  const tq::exec::Waited waited = child.wait(tq::monotonic_ms() + kLimitMs);
  if (waited == tq::exec::Waited::kStopped) {
    complain("tqutil exec: %s: stopped at the 30-second limit", argv[1]);
    return 124;
  }
  if (waited == tq::exec::Waited::kFailed || child.status_lost()) {
    complain("tqutil exec: %s: its exit status could not be had: %s", argv[1],
             std::strerror(child.status_lost() ? ECHILD : errno));
    return kNo;
  }
  const int wstatus = child.wait_status();
  if (WIFSIGNALED(wstatus)) {
    complain("tqutil exec: %s killed by signal %d", argv[1], WTERMSIG(wstatus));
    return 128 + WTERMSIG(wstatus);
  }
  return WEXITSTATUS(wstatus);
}

}  // namespace tqutil
