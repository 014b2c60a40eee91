// Owners for the C resources the library opens, so every return path releases them.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace tq {

struct FileCloser {
  void operator()(FILE *f) const noexcept { std::fclose(f); }
};
struct PipeCloser {
  void operator()(FILE *f) const noexcept { pclose(f); }
};
struct DirCloser {
  void operator()(DIR *d) const noexcept { closedir(d); }
};
struct FreeDeleter {
  void operator()(void *p) const noexcept { std::free(p); }
};

using UniqueFile = std::unique_ptr<FILE, FileCloser>;
using UniquePipe = std::unique_ptr<FILE, PipeCloser>;  // from popen
using UniqueDir = std::unique_ptr<DIR, DirCloser>;
template <class T>
using UniqueMalloc = std::unique_ptr<T, FreeDeleter>;  // from malloc, handed out with release()

// A file descriptor closed on scope exit.
class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd &&other) noexcept : fd_(other.release()) {}
  UniqueFd &operator=(UniqueFd &&other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd &) = delete;
  UniqueFd &operator=(const UniqueFd &) = delete;
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  int release() noexcept { return std::exchange(fd_, -1); }
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace tq
