// Shell commands through popen: whole output or first line, into a caller's buffer or the heap,
// and detached starts that nobody waits for.
#include <fcntl.h>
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

// "e": the read end must not leak into programs that other threads start meanwhile.
tq::UniquePipe open_command(const char *cmd) noexcept {
  if (cmd == nullptr) return tq::UniquePipe();
  return tq::UniquePipe(popen(cmd, "re"));
}

// Reads the rest of the output so the command is never cut short by a closed pipe.
void discard_rest(FILE *stream) noexcept {
  char scratch[4096];
  while (std::fread(scratch, 1, sizeof scratch, stream) > 0) {
  }
}

}  // namespace

extern "C" int getShellCommandReturn(const char *cmd, char *buf, size_t size) noexcept {
  if (buf == nullptr) return -1;
  const tq::UniquePipe pipe = open_command(cmd);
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
  const tq::UniquePipe pipe = open_command(cmd);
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
  const tq::UniquePipe pipe = open_command(cmd);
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
  const tq::UniquePipe pipe = open_command(cmd);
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
