/*
 * Builds interface requests and runs the IPv4 address queries on them. A query opens a datagram
 * socket merely as a handle for the ioctl, and UniqueFd closes it on each way out.
 */
#include "netstatus/ifreq.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstring>

#include "sys/handles.h"

namespace tq {

ifreq make_ifreq(const char *ifname) noexcept {
  ifreq req{};
  // The request starts zeroed and at most 15 bytes are copied, so the last byte of the name stays
  // NUL.
  std::strncpy(req.ifr_name, ifname, IFNAMSIZ - 1);
  return req;
}

bool query_ipv4(const char *ifname, unsigned long request, char *out, size_t size, bool *no_socket) noexcept {
  const UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (no_socket != nullptr) *no_socket = !fd;
  if (!fd) return false;
  ifreq req = make_ifreq(ifname);
  if (ioctl(fd.get(), request, &req) != 0) return false;
  const auto *sin = reinterpret_cast<const sockaddr_in *>(&req.ifr_addr);
  char text[INET_ADDRSTRLEN];
  if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text) == nullptr) return false;
  const size_t len = std::strlen(text);
  if (len >= size) return false;
  std::memcpy(out, text, len + 1);
  return true;
}

}  // namespace tq
