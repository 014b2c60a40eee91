#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <tq-utils.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "sys/clock.h"
#include "sys/handles.h"
#include "uci/config_store.h"

namespace {

constexpr int kProbeLimitMs = 1000;

// Waits for the connect in progress; poll, unlike select, takes descriptors above 1024.
bool connect_completes(int fd) noexcept {
  // The deadline is fixed once, so a poll interrupted by a signal resumes with the time left. Each
  // address gets its own second: three silent ones take about three.
  const int64_t deadline = tq::monotonic_ms() + kProbeLimitMs;
  pollfd p{fd, POLLOUT, 0};
  for (;;) {
    const int left = tq::ms_until(deadline);
    if (left == 0) return false;
    const int n = poll(&p, 1, left);
    if (n > 0) break;
    if (n == 0 || errno != EINTR) return false;
  }
  // A refused connection is writable too; only SO_ERROR tells the two apart.
  int error = -1;
  socklen_t len = sizeof error;
  if ((p.revents & POLLOUT) == 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return false;
  return error == 0;
}

bool port53_reachable(const char *address) noexcept {
  const in_addr_t ip = inet_addr(address);
  // Text that is not an IPv4 address ends here, and the caller moves on to the next one.
  if (ip == INADDR_NONE) return false;
  const tq::UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(53);
  sa.sin_addr.s_addr = ip;
  if (connect(fd.get(), reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0) return true;
  return errno == EINPROGRESS && connect_completes(fd.get());
}

}  // namespace

extern "C" int get_net_status(void) noexcept {
  char tracked[64] = {};
  {
    const tq::ConfigStore store;
    store.get("tqconfig", "general", "track_ip", tracked, sizeof tracked);
  }
  char *save = nullptr;
  for (char *address = strtok_r(tracked, " \t", &save); address != nullptr; address = strtok_r(nullptr, " \t", &save)) {
    if (port53_reachable(address)) return 1;
  }
  return 0;
}
