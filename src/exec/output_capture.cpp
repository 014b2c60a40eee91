#include "exec/output_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "sys/fd_io.h"

namespace tq::exec {

namespace {

// A pipe end that does not sit on 0, 1 or 2, where the child's redirections would clobber it.
UniqueFd above_stdio(int fd) noexcept {
  if (fd < 0 || fd > STDERR_FILENO) return UniqueFd(fd);
  UniqueFd low(fd);
  return UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

}  // namespace

bool open_pipe(Pipe &p) noexcept {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read_end = above_stdio(fds[0]);
  p.write_end = above_stdio(fds[1]);
  if (!p.read_end || !p.write_end) return false;
  // Only our end: the program's writes must still block when the pipe is full.
  return fcntl(p.read_end.get(), F_SETFL, O_NONBLOCK) == 0;
}

bool Capture::read_available(int fd) noexcept {
  for (;;) {
    const bool room = stored_ < capacity_;
    char *dst = room ? buf_ + stored_ : scratch_;
    const std::size_t want = room ? capacity_ - stored_ : scratch_size_;
    const ssize_t n = read_some(fd, dst, want);
    if (n > 0) {
      if (room) stored_ += static_cast<std::size_t>(n);
      continue;
    }
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace tq::exec
