/*
 * Moves JSON values over a stream socket as a four-byte length followed by compact text. Sending
 * loops until all bytes are out; receiving polls against a deadline and reads exactly the length,
 * then the payload. The server instead takes frames from a buffer it fills itself, so a slow
 * client does not block it while a frame is incomplete.
 */
#include "support/bus_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/handles.h"

namespace tq::bus {

namespace {

// Monotonic, so setting the system clock does not stretch or shorten a running deadline.
int64_t now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Most significant byte first: 00 00 01 02 is 258.
size_t frame_length(const unsigned char *p) {
  return (size_t{p[0]} << 24) | (size_t{p[1]} << 16) | (size_t{p[2]} << 8) | size_t{p[3]};
}

bool send_all(int fd, const unsigned char *data, size_t len) {
  while (len > 0) {
    // MSG_NOSIGNAL makes a vanished peer an error return instead of a SIGPIPE that could kill the
    // process.
    const ssize_t n = send(fd, data, len, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

// Reads exactly `len` bytes before the deadline (-1: none).
Recv read_exact(int fd, unsigned char *data, size_t len, int64_t deadline) {
  while (len > 0) {
    int wait = -1;
    if (deadline >= 0) {
      const int64_t left = deadline - now_ms();
      if (left <= 0) return Recv::kTimeout;
      wait = static_cast<int>(left);
    }
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Recv::kClosed;
    }
    if (r == 0) continue;  // the deadline check above decides
    const ssize_t n = recv(fd, data, len, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero is the end of the stream; even in the middle of a frame it counts as closed.
    if (n <= 0) return Recv::kClosed;
    data += n;
    len -= static_cast<size_t>(n);
  }
  return Recv::kFrame;
}

}  // namespace

bool send_frame(int fd, const json_t *value) noexcept {
  UniqueMalloc<char> text(json_dumps(value, JSON_COMPACT));
  if (!text) return false;
  const size_t len = std::strlen(text.get());
  if (len > kMaxFrame) return false;
  const unsigned char head[4] = {static_cast<unsigned char>(len >> 24), static_cast<unsigned char>(len >> 16),
                                 static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len)};
  return send_all(fd, head, sizeof head) && send_all(fd, reinterpret_cast<unsigned char *>(text.get()), len);
}

Recv recv_frame(int fd, int timeout_ms, JsonPtr &out) noexcept {
  // One deadline covers both reads: with 5000 ms, a header that takes 4000 leaves 1000 for the
  // payload.
  const int64_t deadline = timeout_ms > 0 ? now_ms() + timeout_ms : -1;
  unsigned char head[4];
  Recv r = read_exact(fd, head, sizeof head, deadline);
  if (r != Recv::kFrame) return r;
  const size_t len = frame_length(head);
  // Tested before the allocation, since the prefix could announce almost 4 GiB.
  if (len > kMaxFrame) return Recv::kClosed;
  // The extra byte keeps the request above zero for an empty payload, where malloc(0) may return
  // NULL.
  UniqueMalloc<unsigned char> payload(static_cast<unsigned char *>(std::malloc(len + 1)));
  if (!payload) return Recv::kClosed;
  r = read_exact(fd, payload.get(), len, deadline);
  if (r != Recv::kFrame) return r;
  out.reset(json_loadb(reinterpret_cast<const char *>(payload.get()), len, 0, nullptr));
  return json_is_object(out.get()) ? Recv::kFrame : Recv::kClosed;
}

// A true result with complete still false means more bytes are needed, not that a frame was taken.
bool take_frame(std::string &buffer, std::string &payload, bool &complete) {
  complete = false;
  if (buffer.size() < 4) return true;
  const size_t len = frame_length(reinterpret_cast<const unsigned char *>(buffer.data()));
  if (len > kMaxFrame) return false;
  if (buffer.size() - 4 < len) return true;
  // With 12 buffered bytes and a length of 5, the payload gets 5 and the 3 left over begin the
  // next frame.
  payload.assign(buffer, 4, len);
  buffer.erase(0, 4 + len);
  complete = true;
  return true;
}

}  // namespace tq::bus
