// One program without a shell: looked up on PATH first, both output streams read while it runs,
// killed when the whole-second clock has moved on by more than 30.
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "exec/child_wait.h"
#include "exec/output_capture.h"
#include "exec/search_list.h"
#include "exec/spawn_parts.h"
#include "exec/tool_output.h"
#include "sys/clock.h"
#include "sys/handles.h"

namespace {

using tq::exec::Capture;
using tq::exec::kDefaultSearchList;
using tq::exec::open_pipe;
using tq::exec::Pipe;

constexpr time_t kTimeLimitSeconds = 30;
constexpr int kExitCannotRun = 127;  // what shells report for a command that cannot be run

int is_executable_file(const char *path) noexcept {
  struct stat st;
  if (access(path, X_OK) != 0 || stat(path, &st) != 0) return 0;
  if (!S_ISREG(st.st_mode)) {
    errno = EACCES;
    return 0;
  }
  return 1;
}

}  // namespace

namespace tq::exec {

bool find_program(const char *program, char *found, size_t size) noexcept {
  if (std::strchr(program, '/') != nullptr) {
    if (!is_executable_file(program)) return false;
    std::snprintf(found, size, "%s", program);
    return true;
  }
  const char *list = std::getenv("PATH");
  if (list == nullptr) list = kDefaultSearchList;
  for (const char *entry = list;;) {
    const char *end = strchrnul(entry, ':');
    const bool empty = end == entry;  // stands for the current directory
    const int dir_len = empty ? 1 : static_cast<int>(end - entry);
    const char *dir = empty ? "." : entry;
    const char *separator = dir[dir_len - 1] == '/' ? "" : "/";
    const int n = std::snprintf(found, size, "%.*s%s%s", dir_len, dir, separator, program);
    if (n >= 0 && static_cast<size_t>(n) < size && is_executable_file(found)) return true;
    if (*end == '\0') break;
    entry = end + 1;
  }
  errno = ENOENT;
  return false;
}

}  // namespace tq::exec

namespace {

struct Outcome {
  int result;
  int error;
};

// Working area of one call, on the heap to keep the caller's stack small.
struct Run {
  Run(int *status_, char *out_buf, size_t *out_len, char *err_buf, size_t *err_len, const char *program_,
      char **argv_) noexcept
      : status(status_),
        out(out_buf, out_len, scratch, sizeof scratch),
        err(err_buf, err_len, scratch, sizeof scratch),
        program(program_),
        argv(argv_) {}
  int *status;
  char scratch[16384];  // where bytes beyond the caller's capacity go
  Capture out, err;
  const char *program;
  char **argv;  // argv[-1] is a free slot for the script fallback
  char found[PATH_MAX] = {};
  bool own_group = false;  // the program leads a process group, killed whole at the limit
};

// The running program: its output pipes and, on kernels that have them, a descriptor that polls its end.
struct Child {
  pid_t pid = -1;
  Pipe out, err;
  bool out_open = true, err_open = true;
  tq::UniqueFd pidfd;
  int wstatus = 0;
  bool status_lost = false;
};

// Starts the program on the two pipes: 0, or posix_spawn's error.
int spawn(Run &r, Child &c) noexcept {
  tq::exec::FileActions fa;
  if (!fa.ok || posix_spawn_file_actions_adddup2(&fa.actions, c.out.write_end.get(), STDOUT_FILENO) != 0 ||
      posix_spawn_file_actions_adddup2(&fa.actions, c.err.write_end.get(), STDERR_FILENO) != 0)
    return ENOMEM;
  const tq::exec::SpawnAttributes sa(r.own_group);
  if (!sa.ok) return ENOMEM;
  // The file the lookup chose: libc's own search would walk another list when PATH is unset.
  int rc = posix_spawn(&c.pid, r.found, &fa.actions, &sa.attr, r.argv, environ);
  if (rc == ENOEXEC) {
    // A script without an interpreter line, run by the shell as the path search would.
    char **script_argv = r.argv - 1;
    script_argv[0] = const_cast<char *>("/bin/sh");
    script_argv[1] = r.found;
    rc = posix_spawn(&c.pid, "/bin/sh", &fa.actions, &sa.attr, script_argv, environ);
  }
  return rc;
}

void read_output(Run &r, Child &c) noexcept {
  if (c.out_open) c.out_open = r.out.read_available(c.out.read_end.get());
  if (c.err_open) c.err_open = r.err.read_available(c.err.read_end.get());
}

Outcome kill_child(const Run &r, pid_t pid, int error) noexcept {
  kill(r.own_group ? -pid : pid, SIGKILL);
  tq::wait_child(pid, nullptr);
  return {-1, error};
}

// Reads the output as it comes until the child ends, which is then reaped; kills it at the deadline.
Outcome watch(Run &r, Child &c) noexcept {
  // Killed once the seconds counter shows more than the limit: 30 to 31 s of real time.
  const int64_t deadline_ms = (tq::monotonic_ms() / 1000 + kTimeLimitSeconds + 1) * 1000;
  c.pidfd.reset(static_cast<int>(syscall(SYS_pidfd_open, c.pid, 0)));
  int fallback_interval_ms = 1;  // kernels without pidfd: recheck the child at a rising interval
  for (;;) {
    pollfd fds[3];
    nfds_t n = 0;
    if (c.out_open) fds[n++] = {c.out.read_end.get(), POLLIN, 0};
    if (c.err_open) fds[n++] = {c.err.read_end.get(), POLLIN, 0};
    if (c.pidfd) fds[n++] = {c.pidfd.get(), POLLIN, 0};

    int timeout = tq::ms_until(deadline_ms);
    if (timeout == 0) return kill_child(r, c.pid, ETIME);
    if (!c.pidfd) {
      timeout = std::min(timeout, fallback_interval_ms);
      fallback_interval_ms = std::min(fallback_interval_ms * 2, 64);
    }
    if (poll(fds, n, timeout) < 0) {
      if (errno == EINTR) continue;
      return kill_child(r, c.pid, errno);
    }
    read_output(r, c);

    if (c.pidfd && fds[n - 1].revents == 0) continue;
    const pid_t waited = tq::wait_child(c.pid, &c.wstatus, c.pidfd ? 0 : WNOHANG);
    if (waited < 0 && errno != ECHILD) return {-1, errno};
    c.status_lost = waited < 0;  // SIGCHLD ignored: the kernel reaped the child, and its status with it
    if (waited != 0) return {0, 0};
  }
}

Outcome report(Run &r) noexcept {
  r.out.report();
  r.err.report();
  return {0, 0};
}

Outcome run(Run &r) noexcept {
  if (!tq::exec::find_program(r.program, r.found, sizeof r.found)) return {-1, errno};
  Child c;
  if (!open_pipe(c.out) || !open_pipe(c.err)) return {-1, errno};
  const int rc = spawn(r, c);
  if (rc == EAGAIN || rc == ENOMEM || rc == ENOSYS) return {-1, rc};
  if (rc != 0) {
    // The program could not be started: reported as a run that failed at once.
    *r.status = kExitCannotRun;
    return report(r);
  }
  c.out.write_end.reset();
  c.err.write_end.reset();

  const Outcome watched = watch(r, c);
  if (watched.result != 0) return watched;
  // What the program wrote before it ended; a process it left behind may keep the pipes open.
  read_output(r, c);
  if (c.status_lost)
    *r.status = -1;
  else if (WIFEXITED(c.wstatus))
    *r.status = WEXITSTATUS(c.wstatus);
  return report(r);
}

int exec_list(int *status, char *out, size_t *out_len, char *err, size_t *err_len, const char *program, va_list ap,
              bool own_group) noexcept {
  if (status == nullptr || program == nullptr) {
    errno = EINVAL;
    return -1;
  }
  size_t count = 0;
  {
    va_list counting;
    va_copy(counting, ap);
    while (va_arg(counting, const char *) != nullptr) ++count;
    va_end(counting);
  }
  // Built before the child exists: nothing may allocate between its creation and exec.
  // Slot 0 is spare for the script fallback, then the program, the arguments and NULL.
  tq::UniqueMalloc<char *> slots(static_cast<char **>(std::calloc(count + 3, sizeof(char *))));
  if (!slots) {
    errno = ENOMEM;
    return -1;
  }
  char **argv = slots.get() + 1;
  argv[0] = const_cast<char *>(program);
  for (size_t i = 0; i < count; ++i) argv[i + 1] = const_cast<char *>(va_arg(ap, const char *));

  Outcome outcome{};
  {
    const std::unique_ptr<Run> r(new (std::nothrow) Run(status, out, out_len, err, err_len, program, argv));
    if (!r) {
      errno = ENOMEM;
      return -1;
    }
    r->own_group = own_group;
    outcome = run(*r);
  }
  errno = outcome.error;  // after every descriptor is closed, so close cannot overwrite it
  return outcome.result;
}

}  // namespace

int tq::exec::tool_exec(int *status, const char *program, ...) noexcept {
  va_list ap;
  va_start(ap, program);
  const int result = exec_list(status, nullptr, nullptr, nullptr, nullptr, program, ap, true);
  va_end(ap);
  return result;
}

extern "C" int tq_exec(int *status, char *out, size_t *out_len, char *err, size_t *err_len, const char *program,
                       ...) noexcept {
  va_list ap;
  va_start(ap, program);
  const int result = exec_list(status, out, out_len, err, err_len, program, ap, false);
  va_end(ap);
  return result;
}
