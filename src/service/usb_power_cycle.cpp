// The library switches USB power off, waits and switches it on; this makes sure an interrupted
// wait never leaves the power off.
#include "service/usb_power_cycle.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "exec/spawn.h"
#include "sys/clock.h"
#include "sys/fd_io.h"

namespace tq::service {

namespace {

int wake_pipe[2] = {-1, -1};

// A byte per event: the signal's number, or 0 for a child that ended.
void on_signal(int sig) {
  const int saved = errno;
  const char byte = static_cast<char>(sig == SIGCHLD ? 0 : sig);
  (void)!write(wake_pipe[1], &byte, 1);
  errno = saved;
}

void catch_signals() {
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaction(sig, &sa, nullptr);
}

// In a worker, which leads a process group of its own, out of the terminal's (Ctrl-C is the parent's
// to handle): default signals.
void become_worker() {
  struct sigaction sa = {};
  sa.sa_handler = SIG_DFL;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaction(sig, &sa, nullptr);
  close(wake_pipe[0]);
  close(wake_pipe[1]);
}

// No program can start in the calling process from here on: the library's switching commands fail
// before they run. Only this program's own native calls pass the filter, so it needs no arch check.
bool forbid_programs() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execve, 2, 0),
#ifdef __NR_execveat
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execveat, 1, 0),
#else
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execve, 1, 0),
#endif
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The worker's exit status once it has ended, or -1.
int exit_status(const tq::exec::Child &worker) {
  const int ws = worker.wait_status();
  return worker.status_lost() || !WIFEXITED(ws) ? -1 : WEXITSTATUS(ws);
}

enum class Able { kYes, kNo, kUnknown };

// The library decides in a child that cannot run its switching commands, so the answer comes
// before anything is switched.
Able can_power_cycle() {
  tq::exec::Child judge;
  const auto judge_work = [](void *) {
    become_worker();
    if (!forbid_programs()) return 3;
    return platform_downup_usb_power(0, 0) == 0 ? 0 : 1;
  };
  if (judge.start_copy(judge_work, nullptr, true) != 0) return Able::kUnknown;
  const int status = judge.wait() == tq::exec::Waited::kEnded ? exit_status(judge) : -1;
  return status == 0 ? Able::kYes : status == 1 ? Able::kNo : Able::kUnknown;
}

// The last stop signal that came since the previous call, or 0.
int take_stop_signal() {
  int sig = 0;
  char events[16];
  for (ssize_t n; (n = tq::read_some(wake_pipe[0], events, sizeof events)) > 0;)
    for (ssize_t i = 0; i < n; ++i)
      if (events[i] != 0) sig = events[i];
  return sig;
}

}  // namespace

PowerCycle cycle_usb_power(unsigned seconds, const PowerCycleHooks &hooks) {
  using Outcome = PowerCycle::Outcome;
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return {Outcome::kNoResources, 0, errno};
  catch_signals();
  const Able able = can_power_cycle();
  if (able == Able::kNo) return {Outcome::kRefused};
  if (const int sig = take_stop_signal()) return {Outcome::kStoppedBefore, sig};
  if (able == Able::kYes && hooks.switching_off != nullptr) hooks.switching_off(seconds, hooks.context);

  tq::exec::Child worker;
  const auto cycle = [](void *context) {
    become_worker();
    return platform_downup_usb_power(0, *static_cast<const unsigned *>(context)) == 0 ? 0 : 1;
  };
  unsigned pause = seconds;
  if (const int rc = worker.start_copy(cycle, &pause, true)) return {Outcome::kNoResources, 0, rc};
  const int64_t until = tq::monotonic_ms() + static_cast<int64_t>(seconds) * 1000;
  int stop_signal = 0, status = -1;
  for (bool running = true; running && stop_signal == 0;) {
    const int64_t left = until - tq::monotonic_ms();
    if (hooks.waiting != nullptr && left > 0) hooks.waiting(left, hooks.context);
    pollfd p{wake_pipe[0], POLLIN, 0};
    poll(&p, 1, left > 0 ? static_cast<int>((left - 1) % 1000 + 1) : 1000);
    if (const int sig = take_stop_signal()) stop_signal = sig;
    if (worker.reap_if_ended()) {
      running = false;
      status = exit_status(worker);
    } else if (stop_signal != 0) {
      // Off, or about to be: stop the wait and switch it on now (a cycle without a pause ends on).
      worker.signal(SIGKILL);
      worker.wait();
      platform_downup_usb_power(0, 0);
    }
  }
  if (stop_signal != 0) return {Outcome::kStopped, stop_signal};
  if (status < 0) {  // the worker was killed from outside, perhaps with the power off
    platform_downup_usb_power(0, 0);
    return {Outcome::kCutShort};
  }
  return {status == 0 ? Outcome::kCycled : Outcome::kCannot};
}

}  // namespace tq::service
