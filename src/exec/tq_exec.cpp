// One program without a shell: looked up on PATH first, both output streams read while it runs,
// killed when the whole-second clock has moved on by more than 30.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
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

#include "support/handles.h"

namespace {

constexpr char kDefaultSearchList[] = "/sbin:/usr/sbin:/bin:/usr/bin";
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

// The file that the path search will run, into `found`; a name holding a slash is its own path.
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

// A pipe end that does not sit on 0, 1 or 2, where the child's redirections would clobber it.
tq::UniqueFd above_stdio(int fd) noexcept {
  if (fd < 0 || fd > STDERR_FILENO) return tq::UniqueFd(fd);
  tq::UniqueFd low(fd);
  return tq::UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

struct Pipe {
  tq::UniqueFd read_end, write_end;
};

bool open_pipe(Pipe &p) noexcept {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read_end = above_stdio(fds[0]);
  p.write_end = above_stdio(fds[1]);
  if (!p.read_end || !p.write_end) return false;
  // Only our end: the program's writes must still block when the pipe is full.
  return fcntl(p.read_end.get(), F_SETFL, O_NONBLOCK) == 0;
}

// One output stream: the first `capacity` bytes go to the caller, the rest is read and dropped.
class Capture {
 public:
  Capture(char *buf, size_t *len, char *scratch, size_t scratch_size) noexcept
      : buf_(buf != nullptr && len != nullptr ? buf : nullptr),
        len_(len),
        capacity_(buf_ != nullptr ? *len : 0),
        scratch_(scratch),
        scratch_size_(scratch_size) {}

  // Reads what the pipe holds now. False once the pipe is at its end (or broken).
  bool read_available(int fd) noexcept {
    for (;;) {
      const bool room = stored_ < capacity_;
      char *dst = room ? buf_ + stored_ : scratch_;
      const size_t want = room ? capacity_ - stored_ : scratch_size_;
      const ssize_t n = read(fd, dst, want);
      if (n > 0) {
        if (room) stored_ += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }

  void report() const noexcept {
    if (buf_ != nullptr) *len_ = stored_;
  }

 private:
  char *buf_;
  size_t *len_;
  size_t capacity_;
  size_t stored_ = 0;
  char *scratch_;
  size_t scratch_size_;
};

struct FileActions {
  posix_spawn_file_actions_t actions;
  bool ok = posix_spawn_file_actions_init(&actions) == 0;
  ~FileActions() {
    if (ok) posix_spawn_file_actions_destroy(&actions);
  }
};

int64_t monotonic_ms() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void reap(pid_t pid, int *wstatus) noexcept {
  while (waitpid(pid, wstatus, 0) < 0 && errno == EINTR) {
  }
}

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
};

Outcome run(Run &r) noexcept {
  if (!find_program(r.program, r.found, sizeof r.found)) return {-1, errno};

  Pipe out_pipe, err_pipe;
  if (!open_pipe(out_pipe) || !open_pipe(err_pipe)) return {-1, errno};
  FileActions fa;
  if (!fa.ok || posix_spawn_file_actions_adddup2(&fa.actions, out_pipe.write_end.get(), STDOUT_FILENO) != 0 ||
      posix_spawn_file_actions_adddup2(&fa.actions, err_pipe.write_end.get(), STDERR_FILENO) != 0)
    return {-1, ENOMEM};

  pid_t pid = -1;
  // The file the lookup chose: libc's own search would walk another list when PATH is unset.
  int rc = posix_spawn(&pid, r.found, &fa.actions, nullptr, r.argv, environ);
  if (rc == ENOEXEC) {
    // A script without an interpreter line, run by the shell as the path search would.
    char **script_argv = r.argv - 1;
    script_argv[0] = const_cast<char *>("/bin/sh");
    script_argv[1] = r.found;
    rc = posix_spawn(&pid, "/bin/sh", &fa.actions, nullptr, script_argv, environ);
  }
  if (rc == EAGAIN || rc == ENOMEM || rc == ENOSYS) return {-1, rc};
  if (rc != 0) {
    // The program could not be started: reported as a run that failed at once.
    *r.status = kExitCannotRun;
    r.out.report();
    r.err.report();
    return {0, 0};
  }
  out_pipe.write_end.reset();
  err_pipe.write_end.reset();

  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  // Killed once the seconds counter shows more than the limit: 30 to 31 s of real time.
  const int64_t deadline_ms = (static_cast<int64_t>(start.tv_sec) + kTimeLimitSeconds + 1) * 1000;
  const tq::UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  int fallback_interval_ms = 1;  // kernels without pidfd: recheck the child at a rising interval

  bool out_open = true, err_open = true, status_lost = false;
  int wstatus = 0;
  for (;;) {
    pollfd fds[3];
    nfds_t n = 0;
    if (out_open) fds[n++] = {out_pipe.read_end.get(), POLLIN, 0};
    if (err_open) fds[n++] = {err_pipe.read_end.get(), POLLIN, 0};
    const nfds_t child_slot = n;
    if (pidfd) fds[n++] = {pidfd.get(), POLLIN, 0};

    const int64_t remaining = deadline_ms - monotonic_ms();
    if (remaining <= 0) {
      kill(pid, SIGKILL);
      reap(pid, nullptr);
      return {-1, ETIME};
    }
    int timeout = static_cast<int>(std::min<int64_t>(remaining, INT_MAX));
    if (!pidfd) {
      timeout = std::min(timeout, fallback_interval_ms);
      fallback_interval_ms = std::min(fallback_interval_ms * 2, 64);
    }
    if (poll(fds, n, timeout) < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      kill(pid, SIGKILL);
      reap(pid, nullptr);
      return {-1, error};
    }
    if (out_open) out_open = r.out.read_available(out_pipe.read_end.get());
    if (err_open) err_open = r.err.read_available(err_pipe.read_end.get());

    bool ended = false;
    if (pidfd) {
      if (fds[child_slot].revents == 0) continue;
      ended = true;
    }
    pid_t waited;
    while ((waited = waitpid(pid, &wstatus, ended ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (waited < 0 && errno != ECHILD) return {-1, errno};
    status_lost = waited < 0;  // SIGCHLD ignored: the kernel reaped the child, and its status with it
    if (waited != 0) break;
  }
  // What the program wrote before it ended; a process it left behind may keep the pipes open.
  if (out_open) r.out.read_available(out_pipe.read_end.get());
  if (err_open) r.err.read_available(err_pipe.read_end.get());

  if (status_lost) *r.status = -1;
  else if (WIFEXITED(wstatus)) *r.status = WEXITSTATUS(wstatus);
  r.out.report();
  r.err.report();
  return {0, 0};
}

}  // namespace

extern "C" int tq_exec(int *status, char *out, size_t *out_len, char *err, size_t *err_len, const char *program,
                       ...) noexcept {
  if (status == nullptr || program == nullptr) {
    errno = EINVAL;
    return -1;
  }
  va_list ap;
  va_start(ap, program);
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
    va_end(ap);
    errno = ENOMEM;
    return -1;
  }
  char **argv = slots.get() + 1;
  argv[0] = const_cast<char *>(program);
  for (size_t i = 0; i < count; ++i) argv[i + 1] = const_cast<char *>(va_arg(ap, const char *));
  va_end(ap);

  Outcome outcome{};
  {
    const std::unique_ptr<Run> r(new (std::nothrow) Run(status, out, out_len, err, err_len, program, argv));
    if (!r) {
      errno = ENOMEM;
      return -1;
    }
    outcome = run(*r);
  }
  errno = outcome.error;  // after every descriptor is closed, so close cannot overwrite it
  return outcome.result;
}
