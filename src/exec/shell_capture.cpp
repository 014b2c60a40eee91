// Shell commands' output: whole or first line, into a caller's buffer or the heap, and detached
// starts that nobody waits for.
#include <fcntl.h>
#include <spawn.h>
#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exec/child_wait.h"
#include "sys/handles.h"

namespace {

// `sh -c cmd` with its standard output on a pipe, read as a stream; closing waits for the shell.
// Not popen: musl's popen closes, in every child, the descriptors of every stream popen opened, and
// a stream another thread is closing keeps its number in that list meanwhile; when pipe2 hands that
// number out again as the new child's write end, the child closes it and the command fails.
class CommandOutput {
 public:
  explicit CommandOutput(const char *cmd) noexcept {
    int fds[2];
    if (cmd == nullptr || pipe2(fds, O_CLOEXEC) != 0) return;
    tq::UniqueFd read_end(fds[0]);
    const tq::UniqueFd write_end(fds[1]);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    char *argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>(cmd), nullptr};
    const bool started = posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO) == 0 &&
                         posix_spawn(&pid_, "/bin/sh", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) {
      pid_ = -1;
      return;
    }
    stream_ = fdopen(read_end.get(), "r");
    if (stream_ != nullptr) read_end.release();
  }
  ~CommandOutput() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (pid_ > 0) tq::wait_child(pid_, nullptr);
  }
  CommandOutput(const CommandOutput &) = delete;
  CommandOutput &operator=(const CommandOutput &) = delete;

  explicit operator bool() const noexcept { return stream_ != nullptr; }
  FILE *get() const noexcept { return stream_; }

 private:
  pid_t pid_ = -1;
  FILE *stream_ = nullptr;
};

// Reads the rest of the output so the command is never cut short by a closed pipe.
void discard_rest(FILE *stream) noexcept {
  char scratch[4096];
  while (std::fread(scratch, 1, sizeof scratch, stream) > 0) {
  }
}

}  // namespace

extern "C" int getShellCommandReturn(const char *cmd, char *buf, size_t size) noexcept {
  if (buf == nullptr) return -1;
  const CommandOutput pipe(cmd);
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

extern "C" char *getShellCommandReturnDynamic(const char *cmd) noexcept {
  const CommandOutput pipe(cmd);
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

extern "C" int getShellCommandReturnLine(const char *cmd, char *buf, size_t size) noexcept {
  if (buf == nullptr || size == 0) return -1;
  std::memset(buf, 0, size);
  const CommandOutput pipe(cmd);
  if (!pipe) return -1;
  const int limit = size > INT_MAX ? INT_MAX : static_cast<int>(size);
  if (std::fgets(buf, limit, pipe.get()) == nullptr) return -1;
  if (char *lf = std::strchr(buf, '\n')) *lf = '\0';
  return 0;
}

extern "C" char *getShellCommandReturnDynamicLine(const char *cmd) noexcept {
  size_t capacity = 128;
  tq::UniqueMalloc<char> text(static_cast<char *>(std::malloc(capacity)));
  if (!text) return nullptr;
  const CommandOutput pipe(cmd);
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

extern "C" int fork_exec(const char *cmd) noexcept {
  if (cmd == nullptr) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Only async-signal-safe calls from here on, and _exit: the host's exit handlers and stdio
    // buffers belong to the host.
    if (fork() == 0) {
      const int null_fd = open("/dev/null", O_RDWR);
      if (null_fd >= 0) {
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        if (null_fd > STDERR_FILENO) close(null_fd);
      }
      char *const argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>(cmd), nullptr};
      execve("/bin/sh", argv, environ);
      _exit(127);
    }
    _exit(1);
  }
  // The short-lived child ends at once; its grandchild is init's to collect.
  tq::wait_child(child, nullptr);
  return 0;
}
