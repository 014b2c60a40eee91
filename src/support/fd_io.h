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

// Everything up to the end, appended to a cleared `out`; false on a read error or when memory runs out.
inline bool read_all(int fd, std::string &out) noexcept {
  out.clear();
  char chunk[4096];
  try {
    for (ssize_t n; (n = read_some(fd, chunk, sizeof chunk)) != 0;) {
      if (n < 0) return false;
      out.append(chunk, static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

}  // namespace tq
