/*
 * Installs a seccomp filter in the calling process, and can try one out in a forked child so that
 * the caller stays unfiltered.
 */
#include "support/seccomp_filter.h"

#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tqtest {

bool install_seccomp_filter(sock_filter *code, size_t count) {
  const sock_fprog program{static_cast<unsigned short>(count), code};
  // Without no-new-privileges the kernel refuses a filter from a process that lacks CAP_SYS_ADMIN.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

const char *seccomp_unavailable(const std::function<bool()> &works) {
  const pid_t pid = fork();
  if (pid == 0) _exit(works() ? 0 : 1);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return "cannot start a child";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? nullptr : "no seccomp filter can be installed here";
}

}  // namespace tqtest
