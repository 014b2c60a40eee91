#include "sys/sys_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "sys/fd_io.h"

void strip_trailing_newline(char *line) noexcept {
  if (line == nullptr) return;
  const size_t len = std::strlen(line);
  if (len > 0 && line[len - 1] == '\n') line[len - 1] = '\0';
}

namespace tq {

UniqueFd open_regular_file(const char *path, bool follow_links, struct stat &st) noexcept {
  if (path == nullptr || path[0] == '\0') return UniqueFd();
  // A path descriptor opens nothing, since opening alone can act (a watchdog device starts
  // counting, a terminal becomes ours, a FIFO's writer wakes), and pins the inode it looked at,
  // however the name is swapped meanwhile.
  const UniqueFd where(::open(path, O_PATH | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW)));
  if (!where || fstat(where.get(), &st) != 0 || !S_ISREG(st.st_mode)) return UniqueFd();
  // Reopening by name would race again; without /proc there is no other way to the inode.
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", where.get());
  UniqueFd fd(::open(self, O_RDONLY | O_NOCTTY | O_CLOEXEC));
  struct stat opened;
  if (!fd || fstat(fd.get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
    return UniqueFd();
  return fd;
}

UniqueFd open_sys_file(const char *path) noexcept {
  struct stat st;
  return open_regular_file(path, true, st);
}

UniqueFile open_sys_stream(const char *path) noexcept {
  UniqueFd fd = open_sys_file(path);
  if (!fd) return nullptr;
  UniqueFile stream(fdopen(fd.get(), "r"));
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

int read_sys_line(const char *path, char *buf, int size, int line) noexcept {
  if (buf == nullptr || size < 1) return -1;
  const UniqueFile f = open_sys_stream(path);
  if (!f) return -1;
  read_line_of(f.get(), buf, size, line);
  return 0;
}

bool read_sys_text(const char *path, std::string &out, std::size_t limit) noexcept {
  out.clear();
  const UniqueFd fd = open_sys_file(path);
  if (!fd) return false;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || static_cast<unsigned long long>(st.st_size) > limit) return false;
  try {
    out.reserve(static_cast<size_t>(st.st_size));  // kernel nodes report 0 and grow as read
  } catch (const std::bad_alloc &) {
    return false;
  }
  return read_all(fd.get(), out, limit);
}

long read_sys_prefix(const char *path, char *buf, std::size_t size) noexcept {
  if (buf == nullptr) return -1;
  const UniqueFd fd = open_sys_file(path);
  if (!fd) return -1;
  return static_cast<long>(read_full(fd.get(), buf, size));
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
