#include "foundation/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sys/fd_io.h"
#include "sys/handles.h"
#include "sys/sys_file.h"

namespace {

// Regular files below `dir` (its text `len` bytes long), -1 when any directory of the walk cannot
// be opened or read. Every level forms its children's paths in the one `scratch` buffer, so a deep
// walk costs little stack.
int count_regular_files(const char *dir, size_t len, char (&scratch)[512]) {
  tq::UniqueDir d(opendir(dir));
  if (!d) {
    std::perror("opendir");
    return -1;
  }
  int count = 0;
  errno = 0;  // readdir returns NULL both at the end and on failure
  while (const dirent *entry = readdir(d.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (entry->d_type == DT_REG) {
      ++count;
    } else if (entry->d_type == DT_DIR) {
      const size_t name_len = std::strlen(entry->d_name);
      // A cut path would name another directory, perhaps this one again, for ever.
      if (len + 1 + name_len >= sizeof scratch) return -1;
      if (dir != scratch) std::memcpy(scratch, dir, len);  // the caller's own path, at the top
      scratch[len] = '/';
      std::memcpy(scratch + len + 1, entry->d_name, name_len + 1);
      const int below = count_regular_files(scratch, len + 1 + name_len, scratch);
      scratch[len] = '\0';
      if (below < 0) return -1;
      count += below;
      errno = 0;
    }
  }
  return errno == 0 ? count : -1;
}

}  // namespace

extern "C" int read_file_oneline(const char *path, char *buf, int size) noexcept {
  return read_file_line(path, buf, size, 1);
}

extern "C" int read_file_line(const char *path, char *buf, int size, int line) noexcept {
  if (path == nullptr || buf == nullptr || size < 1) return -1;
  tq::UniqueFile f(std::fopen(path, "re"));
  if (!f) return -1;
  tq::read_line_of(f.get(), buf, size, line);
  return 0;
}

extern "C" int read_file(const char *path, char *buf, size_t size) noexcept {
  if (path == nullptr || buf == nullptr) return -1;
  const tq::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return -1;
  std::memset(buf, 0, size);
  const off_t length = lseek(fd.get(), 0, SEEK_END);
  if (length < 0 || lseek(fd.get(), 0, SEEK_SET) != 0) return -1;
  if (static_cast<std::uintmax_t>(length) > size) return -1;
  const ssize_t n = tq::read_full(fd.get(), buf, size);
  return n > 0 ? static_cast<int>(n) : -1;
}

extern "C" char *read_file_malloc(const char *path) noexcept {
  if (path == nullptr) return nullptr;
  struct stat st;
  if (stat(path, &st) != 0) return nullptr;
  // Where size_t is 32 bits, a size past it would be cut and size + 1 could wrap to 0.
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) >= SIZE_MAX) return nullptr;
  // Nothing would be read: not opened, so a FIFO cannot hold us.
  if (st.st_size == 0) return nullptr;
  const tq::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) return nullptr;
  const size_t size = static_cast<size_t>(st.st_size);
  tq::UniqueMalloc<char> block(static_cast<char *>(std::malloc(size + 1)));
  if (!block) return nullptr;
  const ssize_t n = tq::read_full(fd.get(), block.get(), size);
  if (n <= 0) return nullptr;
  block.get()[n] = '\0';
  return block.release();
}

extern "C" int write_file(const char *path, const void *data, size_t size) noexcept {
  if (path == nullptr || (data == nullptr && size > 0)) return 0;
  FILE *f = std::fopen(path, "w+e");
  if (f == nullptr) return 0;
  const bool written = size > 0 && std::fwrite(data, size, 1, f) == 1;
  // Data that cannot be flushed at close was never handed to the file.
  const bool flushed = std::fflush(f) == 0;
  const bool closed = std::fclose(f) == 0;
  return written && flushed && closed ? 1 : 0;
}

extern "C" int check_file_is_exist(const char *path) noexcept {
  struct stat st;
  return path != nullptr && stat(path, &st) == 0 ? 1 : 0;
}

extern "C" int read_number_of_files(const char *path) noexcept {
  if (path == nullptr) return -1;
  char scratch[512];
  return count_regular_files(path, std::strlen(path), scratch);
}
