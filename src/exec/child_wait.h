// Waiting for a child of ours: a signal that arrives meanwhile must not lose it.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>

namespace tq {

// waitpid, resumed after EINTR: the child's pid, 0 for a WNOHANG child still running, or -1 and errno.
inline pid_t wait_child(pid_t pid, int *wstatus, int options = 0) noexcept {
  pid_t waited;
  while ((waited = waitpid(pid, wstatus, options)) < 0 && errno == EINTR) {
  }
  return waited;
}

}  // namespace tq
