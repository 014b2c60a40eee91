#include "input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "sys/fd_io.h"
#include "sys/handles.h"

namespace tqutil {

bool read_input(const char *path, std::string &text) {
  if (std::strcmp(path, "-") == 0) return tq::read_all(STDIN_FILENO, text);
  // Any kind of file: a user may hand us a pipe, as with <(command).
  const tq::UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  return fd && tq::read_all(fd.get(), text);
}

bool each_input_piece(const std::function<void(const unsigned char *, std::size_t)> &take) {
  unsigned char piece[16384];
  for (;;) {
    const ssize_t n = tq::read_some(STDIN_FILENO, piece, sizeof piece);
    if (n == 0) return true;
    if (n < 0) return false;
    take(piece, static_cast<std::size_t>(n));
  }
}

}  // namespace tqutil
