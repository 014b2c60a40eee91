// Starting a process and waiting for its end within a deadline: the one way the library and tqutil
// start processes, so that each gets the same descriptor, process-group and reaping rules.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>

#include "sys/handles.h"

namespace tq::exec {

// A standard stream of the child: a descriptor of ours put in its place, or one of these.
inline constexpr int kInherit = -1;
inline constexpr int kNullDevice = -2;

struct Plan {
  int in = kInherit, out = kInherit, err = kInherit;
  // The child leads a process group of its own, so that a kill ends whatever it started too.
  bool own_group = false;
  // A name without a slash is looked up on PATH by libc.
  bool search_path = false;
};

// Told of each wake of a wait: a descriptor ready, or `next_ms` gone by. False ends the wait.
class Wake {
 public:
  virtual bool woke(pollfd *fds, nfds_t count) noexcept = 0;
  int next_ms = -1;  // the longest sleep before the next call; -1: none

 protected:
  ~Wake() = default;
};

// Polls `fds` (negative ones are skipped) until `wake` ends the wait: 1; 0 once the monotonic
// `deadline_ms` passes (0: never); -1 when poll fails (errno). A signal does not end it.
int poll_until(pollfd *fds, nfds_t count, int64_t deadline_ms, Wake &wake) noexcept;

// Descriptors a wait polls beside the child's end, and who is told when one is ready; the slot
// after the last is the wait's own, for the child's end.
struct Watch {
  static constexpr nfds_t kMaxFds = 3;
  pollfd fds[kMaxFds + 1] = {};
  nfds_t count = 0;
  Wake *wake = nullptr;
};

enum class Waited {
  kEnded,    // reaped: see wait_status
  kStopped,  // the deadline passed or the watch gave up: killed and reaped
  kFailed,   // poll or waitpid failed (errno): killed, and reaped where waitpid allows
};

class Child {
 public:
  Child() noexcept = default;
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;
  // One still running is killed, with its group when it leads one, and reaped.
  ~Child();

  // Starts `path` with `argv` (its argv[0] included) on `plan`: 0, or the error that kept it from
  // running. A script without an interpreter line is run by /bin/sh, as a path search would.
  int start(const char *path, char *const argv[], const Plan &plan) noexcept;
  // Runs `work` in a copy of this process, which exits with what `work` returns: 0, or errno when
  // there is no copy.
  int start_copy(int (*work)(void *), void *context, bool own_group) noexcept;

  pid_t pid() const noexcept { return pid_; }
  // A descriptor that polls readable once the child has ended; -1 on kernels without pidfd.
  int end_fd() noexcept;
  // To the child, or to its whole group when it leads one; nothing once it is reaped.
  void signal(int sig) noexcept;
  // Reaps the child if it has ended, without waiting: true once it is reaped.
  bool reap_if_ended() noexcept;
  // Waits for the end until the monotonic `deadline_ms` (0: as long as it takes), killing the child
  // (its group, when it leads one) there.
  Waited wait(int64_t deadline_ms = 0, Watch *watch = nullptr) noexcept;

  int wait_status() const noexcept { return wstatus_; }
  // With SIGCHLD ignored the kernel reaps the child itself, and its status goes with it.
  bool status_lost() const noexcept { return status_lost_; }

 private:
  class EndWake;
  int reap(int options) noexcept;
  Waited stop(Waited why) noexcept;

  pid_t pid_ = -1;
  bool own_group_ = false;
  bool reaped_ = false;
  bool status_lost_ = false;
  int wstatus_ = 0;
  bool end_fd_opened_ = false;
  UniqueFd end_fd_;
};

// Starts `path` detached, as a grandchild of ours that init reaps, so nobody need wait for it: 0
// once it is on its way (whether it started is not known), or the error that stopped it before.
int start_detached(const char *path, char *const argv[], const Plan &plan) noexcept;

}  // namespace tq::exec
