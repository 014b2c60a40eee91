// Reads and writes on a descriptor that a signal arriving meanwhile does not cut short.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <new>
#include <string>

namespace tq {

// read(2) resumed after EINTR: the count read, 0 at the end, or -1 and errno (EAGAIN included).
inline ssize_t read_some(int fd, void *buf, std::size_t size) noexcept {
  for (;;) {
    const ssize_t n = ::read(fd, buf, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// All `size` bytes, however many writes it takes; false on an error or a write that makes no progress.
inline bool write_all(int fd, const void *data, std::size_t size) noexcept {
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Up to `size` bytes, reading until they are all there or the end comes: the count read, or -1
// and errno on a read error.
inline ssize_t read_full(int fd, void *buf, std::size_t size) noexcept {
  char *p = static_cast<char *>(buf);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read_some(fd, p + got, size - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// Everything up to the end into `out` (replacing what it held); false on a read error, past
// `limit` bytes or when memory runs out, and `out` is then empty.
inline bool read_all(int fd, std::string &out, std::size_t limit = std::string::npos) noexcept {
  out.clear();
  char chunk[8192];
  try {
    for (;;) {
      const ssize_t n = read_some(fd, chunk, sizeof chunk);
      if (n == 0) return true;
      if (n < 0 || static_cast<std::size_t>(n) > limit - out.size()) break;
      out.append(chunk, static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc &) {
  }
  out.clear();
  return false;
}

}  // namespace tq
