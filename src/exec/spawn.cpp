#include "exec/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "sys/clock.h"

namespace tq::exec {

namespace {

// waitpid, resumed after EINTR: a signal that arrives meanwhile must not lose the child.
pid_t wait_child(pid_t pid, int *wstatus, int options) noexcept {
  pid_t waited;
  while ((waited = waitpid(pid, wstatus, options)) < 0 && errno == EINTR) {
  }
  return waited;
}

// The smaller of two sleeps, where -1 is none.
int shorter(int a, int b) noexcept { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

// What posix_spawn takes beside the program, all of it built before the child exists: a copy of a
// threaded process may not allocate.
class Prepared {
 public:
  explicit Prepared(const Plan &plan) noexcept : search_(plan.search_path) {
    ok_ = actions_ok_ && attr_ok_ &&
          (!plan.own_group ||
           (posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETPGROUP) == 0 && posix_spawnattr_setpgroup(&attr_, 0) == 0));
    int sources[3] = {plan.in, plan.out, plan.err};
    for (int target = 0; target < 3; ++target) {
      int &source = sources[target];
      if (source == target) source = kInherit;
      // A source on 0-2 would be overwritten by an earlier stream's dup2 before its own.
      if (source >= 0 && source <= STDERR_FILENO) {
        lifted_[target].reset(fcntl(source, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
        source = lifted_[target].get();
        ok_ = ok_ && source >= 0;
      }
      if (source >= 0)
        ok_ = ok_ && posix_spawn_file_actions_adddup2(&actions_, source, target) == 0;
      else if (source == kNullDevice)
        ok_ = ok_ && posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", O_RDWR, 0) == 0;
    }
    // A source that is not close-on-exec would stay open in the child under its own number too.
    for (int i = 0; i < 3; ++i)
      if (sources[i] >= 0 && std::find(sources, sources + i, sources[i]) == sources + i)
        ok_ = ok_ && posix_spawn_file_actions_addclose(&actions_, sources[i]) == 0;
  }
  ~Prepared() {
    if (actions_ok_) posix_spawn_file_actions_destroy(&actions_);
    if (attr_ok_) posix_spawnattr_destroy(&attr_);
  }
  Prepared(const Prepared &) = delete;
  Prepared &operator=(const Prepared &) = delete;

  bool ok() const noexcept { return ok_; }

  // 0, or the error that kept the program from running.
  int spawn(pid_t &pid, const char *path, char *const argv[]) noexcept {
    return search_ ? posix_spawnp(&pid, path, &actions_, &attr_, argv, environ)
                   : posix_spawn(&pid, path, &actions_, &attr_, argv, environ);
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
  bool actions_ok_ = posix_spawn_file_actions_init(&actions_) == 0;
  bool attr_ok_ = posix_spawnattr_init(&attr_) == 0;
  bool ok_ = false;
  bool search_;
  UniqueFd lifted_[3];
};

// The shell running `path` as a script: {"/bin/sh", path, arguments..., NULL}.
int spawn_by_shell(Prepared &prepared, pid_t &pid, const char *path, char *const argv[]) noexcept {
  size_t count = 0;
  while (argv[count] != nullptr) ++count;
  UniqueMalloc<char *> script(static_cast<char **>(std::calloc(count + 2, sizeof(char *))));
  if (!script) return ENOMEM;
  script.get()[0] = const_cast<char *>("/bin/sh");
  script.get()[1] = const_cast<char *>(path);
  for (size_t i = 1; i < count; ++i) script.get()[i + 1] = argv[i];
  return prepared.spawn(pid, "/bin/sh", script.get());
}

}  // namespace

int poll_until(pollfd *fds, nfds_t count, int64_t deadline_ms, Wake &wake) noexcept {
  for (;;) {
    int timeout = -1;
    if (deadline_ms != 0 && (timeout = ms_until(deadline_ms)) == 0) return 0;
    const int ready = poll(fds, count, shorter(timeout, wake.next_ms));
    if (ready < 0 && errno != EINTR) return -1;
    if (ready >= 0 && !wake.woke(fds, count)) return 1;
  }
}

Child::~Child() {
  if (pid_ <= 0 || reaped_) return;
  signal(SIGKILL);
  reap(0);
}

int Child::start(const char *path, char *const argv[], const Plan &plan) noexcept {
  Prepared prepared(plan);
  if (!prepared.ok()) return ENOMEM;
  pid_t pid = -1;
  int rc = prepared.spawn(pid, path, argv);
  if (rc == ENOEXEC) rc = spawn_by_shell(prepared, pid, path, argv);
  if (rc != 0) return rc;
  pid_ = pid;
  own_group_ = plan.own_group;
  return 0;
}

int Child::start_copy(int (*work)(void *), void *context, bool own_group) noexcept {
  const pid_t pid = fork();
  if (pid < 0) return errno;
  if (pid == 0) {
    if (own_group) setpgid(0, 0);
    _exit(work(context));
  }
  // Set on both sides: whichever runs first, a kill of the group finds it formed.
  if (own_group) setpgid(pid, pid);
  pid_ = pid;
  own_group_ = own_group;
  return 0;
}

int Child::end_fd() noexcept {
  if (!end_fd_opened_ && pid_ > 0 && !reaped_) end_fd_.reset(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
  end_fd_opened_ = true;
  return end_fd_.get();
}

void Child::signal(int sig) noexcept {
  // A reaped child's number may already belong to another process.
  if (pid_ > 0 && !reaped_) kill(own_group_ ? -pid_ : pid_, sig);
}

// 1 once reaped, 0 while it runs (WNOHANG), -1 and errno.
int Child::reap(int options) noexcept {
  int wstatus = 0;
  const pid_t waited = wait_child(pid_, &wstatus, options);
  if (waited == 0) return 0;
  if (waited < 0 && errno != ECHILD) return -1;
  reaped_ = true;
  status_lost_ = waited < 0;
  wstatus_ = wstatus;
  return 1;
}

bool Child::reap_if_ended() noexcept { return pid_ <= 0 || reaped_ || reap(WNOHANG) > 0; }

Waited Child::stop(Waited why) noexcept {
  const int saved = errno;
  signal(SIGKILL);
  reap(0);
  errno = saved;
  return why;
}

// Ends a child's wait at its end, seen on its pidfd or, on kernels without, by a recheck at a
// rising interval; the watch's own descriptors come first in the poll set.
class Child::EndWake final : public Wake {
 public:
  EndWake(Child &child, const Watch &watch, nfds_t own, bool end_polled) noexcept
      : child_(child), watch_(watch), own_(own), end_polled_(end_polled) {
    plan_next();
  }

  bool woke(pollfd *fds, nfds_t) noexcept override {
    if (watch_.wake != nullptr && !watch_.wake->woke(fds, own_)) {
      gave_up_ = true;
      return false;
    }
    if (end_polled_ && fds[own_].revents == 0) {
      plan_next();
      return true;
    }
    const int reaped = child_.reap(end_polled_ ? 0 : WNOHANG);
    if (reaped != 0) {
      failed_ = reaped < 0;
      return false;
    }
    interval_ms_ = std::min(interval_ms_ * 2, 64);
    plan_next();
    return true;
  }

  bool gave_up() const noexcept { return gave_up_; }
  bool failed() const noexcept { return failed_; }

 private:
  void plan_next() noexcept {
    next_ms = shorter(watch_.wake != nullptr ? watch_.wake->next_ms : -1, end_polled_ ? -1 : interval_ms_);
  }

  Child &child_;
  const Watch &watch_;
  nfds_t own_;
  bool end_polled_;
  bool gave_up_ = false;
  bool failed_ = false;
  int interval_ms_ = 1;
};

Waited Child::wait(int64_t deadline_ms, Watch *watch) noexcept {
  if (pid_ <= 0 || reaped_) return Waited::kEnded;
  if (deadline_ms == 0 && watch == nullptr) return reap(0) > 0 ? Waited::kEnded : Waited::kFailed;
  Watch none;
  Watch &w = watch != nullptr ? *watch : none;
  const nfds_t own = std::min(w.count, Watch::kMaxFds);
  const int end = end_fd();
  if (end >= 0) w.fds[own] = {end, POLLIN, 0};
  EndWake wake(*this, w, own, end >= 0);
  const int result = poll_until(w.fds, own + (end >= 0 ? 1 : 0), deadline_ms, wake);
  if (result == 0 || wake.gave_up()) return stop(Waited::kStopped);
  if (result < 0 || wake.failed()) return stop(Waited::kFailed);
  return Waited::kEnded;
}

int start_detached(const char *path, char *const argv[], const Plan &plan) noexcept {
  Prepared prepared(plan);
  if (!prepared.ok()) return ENOMEM;
  const pid_t child = fork();
  if (child < 0) return errno;
  if (child == 0) {
    // Only the spawn, whose parts are all built, then _exit: the host's exit handlers and stdio
    // buffers belong to the host.
    pid_t grandchild = -1;
    _exit(prepared.spawn(grandchild, path, argv) == 0 ? 0 : 1);
  }
  // The short-lived child ends at once; its grandchild is init's to collect.
  wait_child(child, nullptr, 0);
  return 0;
}

}  // namespace tq::exec
