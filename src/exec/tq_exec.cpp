// One program without a shell: looked up on PATH first, both output streams read while it runs,
// killed when the whole-second clock has moved on by more than 30.
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "exec/output_capture.h"
#include "exec/search_list.h"
#include "exec/spawn.h"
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
  char **argv;
  char found[PATH_MAX] = {};
  bool own_group = false;  // the program leads a process group, killed whole at the limit
};

// The program's two output pipes, read whenever the wait for its end wakes.
class OutputReader final : public tq::exec::Wake {
 public:
  explicit OutputReader(Run &r) noexcept : r_(r) {}

  bool open() noexcept { return open_pipe(out_) && open_pipe(err_); }
  tq::exec::Plan plan() const noexcept {
    tq::exec::Plan plan;
    plan.out = out_.write_end.get();
    plan.err = err_.write_end.get();
    plan.own_group = r_.own_group;
    return plan;
  }
  // The program holds the write ends now: ours would keep the pipes from ever ending.
  void started(tq::exec::Watch &watch) noexcept {
    out_.write_end.reset();
    err_.write_end.reset();
    watch.fds[0] = {out_.read_end.get(), POLLIN, 0};
    watch.fds[1] = {err_.read_end.get(), POLLIN, 0};
    watch.count = 2;
    watch.wake = this;
  }

  bool woke(pollfd *fds, nfds_t) noexcept override {
    read(fds);
    return true;
  }
  // A pipe at its end is taken out of the poll set.
  void read(pollfd *fds) noexcept {
    if (fds[0].fd >= 0 && !r_.out.read_available(fds[0].fd)) fds[0].fd = -1;
    if (fds[1].fd >= 0 && !r_.err.read_available(fds[1].fd)) fds[1].fd = -1;
  }

 private:
  Run &r_;
  Pipe out_, err_;
};

Outcome report(Run &r) noexcept {
  r.out.report();
  r.err.report();
  return {0, 0};
}

Outcome run(Run &r) noexcept {
  if (!tq::exec::find_program(r.program, r.found, sizeof r.found)) return {-1, errno};
  OutputReader reader(r);
  if (!reader.open()) return {-1, errno};
  tq::exec::Child child;
  // The file the lookup chose: libc's own search would walk another list when PATH is unset.
  const int rc = child.start(r.found, r.argv, reader.plan());
  if (rc == EAGAIN || rc == ENOMEM || rc == ENOSYS) return {-1, rc};
  if (rc != 0) {
    // The program could not be started: reported as a run that failed at once.
    *r.status = kExitCannotRun;
    return report(r);
  }
  tq::exec::Watch watch;
  reader.started(watch);
  // Killed once the seconds counter shows more than the limit: 30 to 31 s of real time.
  const int64_t deadline_ms = (tq::monotonic_ms() / 1000 + kTimeLimitSeconds + 1) * 1000;
  switch (child.wait(deadline_ms, &watch)) {
    case tq::exec::Waited::kStopped:
      return {-1, ETIME};
    case tq::exec::Waited::kFailed:
      return {-1, errno};
    case tq::exec::Waited::kEnded:
      break;
  }
  // What the program wrote before it ended; a process it left behind may keep the pipes open.
  reader.read(watch.fds);
  if (child.status_lost())
    *r.status = -1;
  else if (WIFEXITED(child.wait_status()))
    *r.status = WEXITSTATUS(child.wait_status());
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
  // The program, the arguments and NULL.
  tq::UniqueMalloc<char *> slots(static_cast<char **>(std::calloc(count + 2, sizeof(char *))));
  if (!slots) {
    errno = ENOMEM;
    return -1;
  }
  char **argv = slots.get();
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
