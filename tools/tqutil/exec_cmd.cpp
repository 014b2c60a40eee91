// exec: a program run the way the platform operations run theirs (no shell, 30-second limit).
#include <signal.h>
#include <tq-utils.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"

namespace tqutil {

namespace {

constexpr int kMaxArguments = 64;

// tq_exec reaps the program itself and keeps only a normal exit's status; the signal that ended
// it comes with the SIGCHLD that the kernel sends us.
volatile sig_atomic_t killed_by = 0;

void on_child(int, siginfo_t *info, void *) {
  if (info->si_code == CLD_KILLED || info->si_code == CLD_DUMPED) killed_by = info->si_status;
}

}  // namespace

int cmd_exec(int argc, char **argv) {
  const int first = 1;  // main took a leading "--" out
  if (first >= argc) return usage_error("exec", "needs -- PROG [ARGS]");
  const int count = argc - first - 1;
  if (count > kMaxArguments) return usage_error("exec", "too many arguments");
  const char *a[kMaxArguments + 1] = {};
  for (int i = 0; i < count; ++i) a[i] = argv[first + 1 + i];
  struct sigaction sa = {};
  sa.sa_sigaction = on_child;
  sa.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &sa, nullptr);
  static char out[65536], err[65536];
  size_t out_len = sizeof out, err_len = sizeof err;
  int status = -1;
  // tq_exec takes its arguments as a NULL-ended list; unused slots are NULL already.
  const int rc =
      tq_exec(&status, out, &out_len, err, &err_len, argv[first], a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
              a[9], a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23],
              a[24], a[25], a[26], a[27], a[28], a[29], a[30], a[31], a[32], a[33], a[34], a[35], a[36], a[37], a[38],
              a[39], a[40], a[41], a[42], a[43], a[44], a[45], a[46], a[47], a[48], a[49], a[50], a[51], a[52], a[53],
              a[54], a[55], a[56], a[57], a[58], a[59], a[60], a[61], a[62], a[63], static_cast<const char *>(nullptr));
  if (rc != 0) {
    // Shell conventions: 127 not found, 126 found but not runnable, 124 stopped at the limit.
    const int error = errno;
    complain("tqutil exec: %s: %s", argv[first],
             error == ETIME ? "stopped at the 30-second limit" : std::strerror(error));
    return error == ENOENT ? 127 : error == EACCES ? 126 : error == ETIME ? 124 : kNo;
  }
  std::fwrite(out, 1, out_len, stdout);
  std::fflush(stdout);
  std::fwrite(err, 1, err_len, diag());
  if (status < 0) {
    if (killed_by == 0) {
      complain("tqutil exec: %s did not exit normally", argv[first]);
      return kNo;
    }
    complain("tqutil exec: %s killed by signal %d", argv[first], static_cast<int>(killed_by));
    return 128 + killed_by;
  }
  return status;
}

}  // namespace tqutil
