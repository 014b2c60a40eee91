#include "sys/sys_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "sys/fd_io.h"

void strip_trailing_newline(char *line) noexcept {
  if (line == nullptr) return;
  const size_t len = std::strlen(line);
  if (len > 0 && line[len - 1] == '\n') line[len - 1] = '\0';
}

namespace tq {

namespace {

// Entries of the kernel's own trees that are links the kernel resolves to any file at all (a
// process's descriptors, directories and program) or that lead out of the tree.
bool may_leave_kernel_tree(const char *name, size_t len) noexcept {
  static constexpr const char *kAnywhere[] = {"..", "fd", "cwd", "root", "exe", "map_files", "ns"};
  for (const char *word : kAnywhere)
    if (std::strlen(word) == len && std::memcmp(word, name, len) == 0) return true;
  return false;
}

// Paths in /proc and /sys, where only the kernel makes entries: none is a FIFO, a device or a
// socket, and their links stay in the tree, so a plain open can neither wake a writer nor start a
// device. A board root's copies are ordinary folders and take the careful way.
bool in_kernel_tree(const char *path) noexcept {
  const char *rest;
  if (std::strncmp(path, "/proc/", 6) == 0)
    rest = path + 6;
  else if (std::strncmp(path, "/sys/", 5) == 0)
    rest = path + 5;
  else
    return false;
  for (;;) {
    const size_t len = std::strcspn(rest, "/");
    if (may_leave_kernel_tree(rest, len)) return false;
    if (rest[len] == '\0') return true;
    rest += len + 1;
  }
}

// The stream reads through the descriptor itself: fdopen would ask for its flags and the first
// read for its block size, two system calls a small file does not need.
ssize_t read_cookie(void *cookie, char *buf, size_t size) {
  return read_some(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), buf, size);
}
int close_cookie(void *cookie) { return ::close(static_cast<int>(reinterpret_cast<intptr_t>(cookie))); }

// "/proc/self/fd/N" without snprintf, which would cost more than the open it serves.
void proc_fd_path(int fd, char (&path)[32]) noexcept {
  static constexpr char kPrefix[] = "/proc/self/fd/";
  char digits[12];
  int n = 0;
  for (auto rest = static_cast<unsigned>(fd); n == 0 || rest != 0; rest /= 10)
    digits[n++] = static_cast<char>('0' + rest % 10);
  std::memcpy(path, kPrefix, sizeof kPrefix - 1);
  char *out = path + sizeof kPrefix - 1;
  while (n > 0) *out++ = digits[--n];
  *out = '\0';
}

}  // namespace

UniqueFd open_regular_file(const char *path, bool follow_links, struct stat &st) noexcept {
  if (path == nullptr || path[0] == '\0') return UniqueFd();
  const int nofollow = follow_links ? 0 : O_NOFOLLOW;
  if (in_kernel_tree(path)) {
    UniqueFd fd(::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | nofollow));
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return UniqueFd();
    return fd;
  }
  // A path descriptor opens nothing, since opening alone can act (a watchdog device starts
  // counting, a terminal becomes ours, a FIFO's writer wakes), and pins the inode it looked at,
  // however the name is swapped meanwhile.
  const UniqueFd where(::open(path, O_PATH | O_CLOEXEC | nofollow));
  if (!where || fstat(where.get(), &st) != 0 || !S_ISREG(st.st_mode)) return UniqueFd();
  // Reopening by name would race again; without /proc there is no other way to the inode. The
  // kernel's link for a path descriptor is that inode itself, so what opens is what was checked.
  char self[32];
  proc_fd_path(where.get(), self);
  return UniqueFd(::open(self, O_RDONLY | O_NOCTTY | O_CLOEXEC));
}

UniqueFd open_sys_file(const char *path) noexcept {
  struct stat st;
  return open_regular_file(path, true, st);
}

UniqueFile open_sys_stream(const char *path) noexcept {
  UniqueFd fd = open_sys_file(path);
  if (!fd) return nullptr;
  static constexpr cookie_io_functions_t kThroughFd = {read_cookie, nullptr, nullptr, close_cookie};
  UniqueFile stream(fopencookie(reinterpret_cast<void *>(static_cast<intptr_t>(fd.get())), "r", kThroughFd));
  if (stream) fd.release();
  return stream;
}

bool sys_file_usable(const char *path) noexcept { return static_cast<bool>(open_sys_file(path)); }

void read_line_of(FILE *f, char *buf, int size, int line) noexcept {
  for (long long count = 1; std::fgets(buf, size, f) != nullptr; ++count) {
    if (count == line) {
      strip_trailing_newline(buf);
      return;
    }
    // A read of size - 1 = 0 bytes consumes nothing, so no later read can differ.
    if (size == 1) return;
  }
}

bool read_sys_line(const char *path, char *buf, int size, int line) noexcept {
  if (buf == nullptr || size < 1) return false;
  const UniqueFile f = open_sys_stream(path);
  if (!f) return false;
  read_line_of(f.get(), buf, size, line);
  return true;
}

bool read_sys_text(const char *path, std::string &out, std::size_t limit) noexcept {
  out.clear();
  struct stat st;
  const UniqueFd fd = open_regular_file(path, true, st);
  if (!fd || static_cast<unsigned long long>(st.st_size) > limit) return false;
  try {
    out.reserve(static_cast<size_t>(st.st_size));  // kernel nodes report 0 and grow as read
  } catch (const std::bad_alloc &) {
    return false;
  }
  return read_all(fd.get(), out, limit);
}

bool read_sys_prefix(const char *path, char *buf, std::size_t size, std::size_t &got) noexcept {
  got = 0;
  if (buf == nullptr) return false;
  const UniqueFd fd = open_sys_file(path);
  if (!fd) return false;
  const ssize_t n = read_full(fd.get(), buf, size);
  if (n < 0) return false;
  got = static_cast<std::size_t>(n);
  return true;
}

bool next_line(FILE *f, char *buf, std::size_t size) noexcept {
  size_t n = 0;
  bool read_any = false, cut = false;
  for (int c; (c = getc_unlocked(f)) != EOF;) {
    read_any = true;
    if (n + 1 < size)
      buf[n++] = static_cast<char>(c);
    else
      cut = true;
    if (c == '\n') break;
  }
  if (size > 0) buf[cut ? 0 : n] = '\0';
  return read_any;
}

}  // namespace tq
