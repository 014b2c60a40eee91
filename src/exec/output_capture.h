// A program's output streams, each read from a pipe into a caller's buffer while the program runs.
#pragma once

#include <cstddef>

#include "sys/handles.h"

namespace tq::exec {

struct Pipe {
  UniqueFd read_end, write_end;
};

// A pipe whose ends sit above 0, 1 and 2 and close on exec, and whose read end never blocks.
bool open_pipe(Pipe &p) noexcept;

// One output stream: the first `capacity` bytes go to the caller, the rest is read and dropped.
class Capture {
 public:
  Capture(char *buf, std::size_t *len, char *scratch, std::size_t scratch_size) noexcept
      : buf_(buf != nullptr && len != nullptr ? buf : nullptr),
        len_(len),
        capacity_(buf_ != nullptr ? *len : 0),
        scratch_(scratch),
        scratch_size_(scratch_size) {}

  // Reads what the pipe holds now. False once the pipe is at its end (or broken).
  bool read_available(int fd) noexcept;

  void report() const noexcept {
    if (buf_ != nullptr) *len_ = stored_;
  }

 private:
  char *buf_;
  std::size_t *len_;
  std::size_t capacity_;
  std::size_t stored_ = 0;
  char *scratch_;
  std::size_t scratch_size_;
};

}  // namespace tq::exec
