// Shell commands' output: whole or first line, into a caller's buffer or the heap, and detached
// starts that nobody waits for; the library's own tools likewise, within a time bound.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exec/spawn.h"
#include "exec/tool_output.h"
#include "sys/clock.h"
#include "sys/handles.h"

namespace {

// Set once the process abandons its tools; a bounded wait looks at it this often.
std::atomic<bool> abandoned{false};
constexpr int kAbandonCheckMs = 100;

// `sh -c cmd` with its standard output on a pipe, read as a stream; closing waits for the shell.
// Not popen: musl's popen closes, in every child, the descriptors of every stream popen opened, and
// a stream another thread is closing keeps its number in that list meanwhile; when pipe2 hands that
// number out again as the new child's write end, the child closes it and the command fails.
// With a limit the shell leads a process group of its own, which is killed when the limit passes.
class CommandOutput final : public tq::exec::Wake {
 public:
  explicit CommandOutput(const char *cmd, int limit_ms = 0) noexcept {
    if (limit_ms > 0) {
      if (abandoned.load()) return;
      deadline_ms_ = tq::monotonic_ms() + limit_ms;
      next_ms = kAbandonCheckMs;
    }
    int fds[2];
    if (cmd == nullptr || pipe2(fds, O_CLOEXEC) != 0) return;
    tq::UniqueFd read_end(fds[0]);
    const tq::UniqueFd write_end(fds[1]);
    tq::exec::Plan plan;
    plan.out = write_end.get();
    plan.own_group = bounded();
    char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>(cmd), nullptr};
    if (shell_.start("/bin/sh", argv, plan) != 0) return;
    if (!bounded()) {
      stream_ = fdopen(read_end.get(), "r");
      if (stream_ != nullptr) read_end.release();
    } else if ((stream_ = fopencookie(this, "r", {read_bounded, nullptr, nullptr, nullptr})) != nullptr) {
      fd_ = read_end.release();
    }
  }
  ~CommandOutput() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (fd_ >= 0) close(fd_);
    // The shell may close its output and still run: a bounded one gets until the deadline to exit.
    if (!bounded() || expired_) {
      shell_.wait();
      return;
    }
    tq::exec::Watch watch;
    watch.wake = this;
    shell_.wait(deadline_ms_, &watch);
  }
  CommandOutput(const CommandOutput &) = delete;
  CommandOutput &operator=(const CommandOutput &) = delete;

  explicit operator bool() const noexcept { return stream_ != nullptr; }
  FILE *get() const noexcept { return stream_; }

  // Each wake of a bounded wait: the tools abandoned meanwhile end it, and so does the pipe, ready.
  bool woke(pollfd *fds, nfds_t count) noexcept override {
    return !abandoned.load() && (count == 0 || fds[0].revents == 0);
  }

 private:
  bool bounded() const noexcept { return deadline_ms_ > 0; }

  // Something to read, or the pipe's end, before the deadline and before the tools are abandoned.
  bool readable() noexcept {
    pollfd pfd{fd_, POLLIN, 0};
    return !expired_ && tq::exec::poll_until(&pfd, 1, deadline_ms_, *this) == 1 && !abandoned.load();
  }

  static ssize_t read_bounded(void *cookie, char *buf, size_t size) noexcept {
    auto *self = static_cast<CommandOutput *>(cookie);
    for (;;) {
      if (!self->readable()) {
        self->expire();
        return 0;
      }
      const ssize_t got = read(self->fd_, buf, size);
      if (got >= 0 || errno != EINTR) return got;
    }
  }

  void expire() noexcept {
    if (!expired_) shell_.signal(SIGKILL);
    expired_ = true;
  }

  tq::exec::Child shell_;
  int fd_ = -1;  // the pipe a bounded stream reads, closed here rather than by fclose
  FILE *stream_ = nullptr;
  int64_t deadline_ms_ = 0;
  bool expired_ = false;
};

// Reads the rest of the output so the command is never cut short by a closed pipe.
void discard_rest(FILE *stream) noexcept {
  char scratch[4096];
  while (std::fread(scratch, 1, sizeof scratch, stream) > 0) {
  }
}

int output_into(const char *cmd, char *buf, size_t size, int limit_ms) noexcept {
  if (buf == nullptr) return -1;
  const CommandOutput pipe(cmd, limit_ms);
  if (!pipe) return -1;
  std::memset(buf, 0, size);
  const size_t room = size > 0 ? size - 1 : 0;
  size_t used = 0;
  // Line-sized pieces taken as text: a NUL byte ends what its piece contributes.
  char piece[1001] = {};
  while (used < room && std::fgets(piece, 1000, pipe.get()) != nullptr) {
    const size_t n = std::min(std::strlen(piece), room - used);
    std::memcpy(buf + used, piece, n);
    used += n;
  }
  discard_rest(pipe.get());
  return 0;
}

char *output_on_heap(const char *cmd, int limit_ms) noexcept {
  const CommandOutput pipe(cmd, limit_ms);
  if (!pipe) return nullptr;
  tq::UniqueMalloc<char> text;
  size_t capacity = 0;
  size_t length = 0;
  for (;;) {
    if (capacity - length < 2) {  // room for at least one byte and the terminator
      if (capacity > SIZE_MAX / 2) return nullptr;
      const size_t grown = capacity == 0 ? 1024 : capacity * 2;
      char *block = static_cast<char *>(std::realloc(text.get(), grown));
      if (block == nullptr) return nullptr;
      (void)text.release();
      text.reset(block);
      capacity = grown;
    }
    const size_t want = capacity - length - 1;
    const size_t got = std::fread(text.get() + length, 1, want, pipe.get());
    length += got;
    if (got < want) break;  // end of output or a read error
  }
  if (length == 0) return nullptr;
  text.get()[length] = '\0';
  // Exactly as long as the output: a shrinking realloc that fails leaves the block as it was.
  if (char *trimmed = static_cast<char *>(std::realloc(text.get(), length + 1))) {
    (void)text.release();
    text.reset(trimmed);
  }
  return text.release();
}

int line_into(const char *cmd, char *buf, size_t size, int limit_ms) noexcept {
  if (buf == nullptr || size == 0) return -1;
  std::memset(buf, 0, size);
  const CommandOutput pipe(cmd, limit_ms);
  if (!pipe) return -1;
  const int limit = size > INT_MAX ? INT_MAX : static_cast<int>(size);
  if (std::fgets(buf, limit, pipe.get()) == nullptr) return -1;
  if (char *lf = std::strchr(buf, '\n')) *lf = '\0';
  return 0;
}

char *line_on_heap(const char *cmd, int limit_ms) noexcept {
  size_t capacity = 128;
  tq::UniqueMalloc<char> text(static_cast<char *>(std::malloc(capacity)));
  if (!text) return nullptr;
  const CommandOutput pipe(cmd, limit_ms);
  if (!pipe) return nullptr;
  size_t length = 0;
  for (int c; (c = getc_unlocked(pipe.get())) != EOF && c != '\n' && c != '\r';) {
    if (length + 1 == capacity) {
      char *block = static_cast<char *>(std::realloc(text.get(), capacity + 64));
      if (block == nullptr) break;  // keep the line gathered so far
      (void)text.release();
      text.reset(block);
      capacity += 64;
    }
    text.get()[length++] = static_cast<char>(c);
  }
  text.get()[length] = '\0';
  return text.release();
}

}  // namespace

namespace tq::exec {

int tool_output(const char *cmd, char *buf, size_t size) noexcept { return output_into(cmd, buf, size, kToolLimitMs); }
char *tool_output(const char *cmd) noexcept { return output_on_heap(cmd, kToolLimitMs); }
int tool_line(const char *cmd, char *buf, size_t size) noexcept { return line_into(cmd, buf, size, kToolLimitMs); }
char *tool_line(const char *cmd) noexcept { return line_on_heap(cmd, kToolLimitMs); }

}  // namespace tq::exec

extern "C" void tq_abandon_tools(void) noexcept { abandoned.store(true); }

extern "C" int getShellCommandReturn(const char *cmd, char *buf, size_t size) noexcept {
  return output_into(cmd, buf, size, 0);
}

extern "C" char *getShellCommandReturnDynamic(const char *cmd) noexcept { return output_on_heap(cmd, 0); }

extern "C" int getShellCommandReturnLine(const char *cmd, char *buf, size_t size) noexcept {
  return line_into(cmd, buf, size, 0);
}

extern "C" char *getShellCommandReturnDynamicLine(const char *cmd) noexcept { return line_on_heap(cmd, 0); }

extern "C" int fork_exec(const char *cmd) noexcept {
  if (cmd == nullptr) return -1;
  tq::exec::Plan plan;
  plan.in = plan.out = plan.err = tq::exec::kNullDevice;
  char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>(cmd), nullptr};
  return tq::exec::start_detached("/bin/sh", argv, plan) == 0 ? 0 : -1;
}
