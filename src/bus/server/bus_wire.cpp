#include "bus/server/bus_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace tq::bus {

namespace {

uint32_t be32(const uint8_t *p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The blob length a header announces, or 0 when the bus would refuse the message.
size_t announced(const uint8_t *head) {
  if (head[0] != 0) return 0;  // version
  const size_t raw = head_length(head + kHeaderSize);
  return raw == 0 || ((raw + 3) & ~size_t{3}) > kMaxMessage ? 0 : raw;
}

void fill(Message &out, const uint8_t *head) {
  out.type = head[1];
  out.seq = static_cast<uint16_t>((head[2] << 8) | head[3]);
  out.peer = be32(head + 4);
}

// Waits for `events` until the deadline; false on timeout or error.
bool wait_for(int fd, short events, int64_t deadline, bool &timed_out) {
  for (;;) {
    int wait = -1;
    if (deadline >= 0) {
      const int64_t left = deadline - monotonic_ms();
      if (left <= 0) {
        timed_out = true;
        return false;
      }
      wait = static_cast<int>(left);
    }
    pollfd p{fd, events, 0};
    const int r = poll(&p, 1, wait);
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

Recv read_exact(int fd, uint8_t *data, size_t len, int64_t deadline) {
  while (len > 0) {
    bool timed_out = false;
    if (!wait_for(fd, POLLIN, deadline, timed_out)) return timed_out ? Recv::kTimeout : Recv::kClosed;
    const ssize_t n = recv(fd, data, len, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Recv::kClosed;
    data += n;
    len -= static_cast<size_t>(n);
  }
  return Recv::kMessage;
}

}  // namespace

std::string encode(uint8_t type, uint16_t seq, uint32_t peer, const Blob &body) {
  std::string out(kHeaderSize, '\0');
  out[1] = static_cast<char>(type);
  out[2] = static_cast<char>(seq >> 8);
  out[3] = static_cast<char>(seq);
  for (int i = 0; i < 4; ++i) out[4 + static_cast<size_t>(i)] = static_cast<char>(peer >> (24 - 8 * i));
  out += body.bytes();
  return out;
}

bool send_all(int fd, const std::string &bytes, int64_t deadline) noexcept {
  if (bytes.size() > kHeaderSize + kMaxMessage) return false;
  const char *data = bytes.data();
  size_t len = bytes.size();
  while (len > 0) {
    // A peer that stopped reading fills the socket: wait for room only until the deadline.
    const ssize_t n = send(fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      bool timed_out = false;
      if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait_for(fd, POLLOUT, deadline, timed_out)) return false;
      continue;
    }
    data += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

Recv recv_message(int fd, int64_t deadline, Message &out) noexcept {
  uint8_t head[kHeaderSize + 4];
  Recv r = read_exact(fd, head, sizeof head, deadline);
  if (r != Recv::kMessage) return r;
  const size_t raw = announced(head);
  if (raw == 0) return Recv::kClosed;
  try {
    out.blob.assign(reinterpret_cast<const char *>(head + kHeaderSize), 4);
    out.blob.resize(raw);
  } catch (const std::bad_alloc &) {
    return Recv::kClosed;
  }
  fill(out, head);
  return read_exact(fd, reinterpret_cast<uint8_t *>(out.blob.data()) + 4, raw - 4, deadline);
}

UniqueFd connect_bus(const char *path, int64_t deadline) noexcept {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path == nullptr || std::strlen(path) >= sizeof addr.sun_path) return UniqueFd();
  std::strcpy(addr.sun_path, path);
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd || connect(fd.get(), reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) return UniqueFd();
  Message hello;
  try {
    if (recv_message(fd.get(), deadline, hello) != Recv::kMessage || hello.type != kHello) return UniqueFd();
  } catch (...) {
    return UniqueFd();
  }
  return fd;
}

bool take_message(std::string &buffer, Message &out, bool &complete) {
  complete = false;
  if (buffer.size() < kHeaderSize + 4) return true;
  const auto *head = reinterpret_cast<const uint8_t *>(buffer.data());
  const size_t raw = announced(head);
  if (raw == 0) return false;
  if (buffer.size() < kHeaderSize + raw) return true;
  fill(out, head);
  out.blob.assign(buffer, kHeaderSize, raw);
  buffer.erase(0, kHeaderSize + raw);
  complete = true;
  return true;
}

}  // namespace tq::bus
