/*
 * Tests a port by binding a short-lived IPv4 socket to it, and draws random ports until one is
 * free for both UDP and TCP. A free answer holds only for the moment of the probe, as nothing
 * keeps the port for the caller.
 */
#include "validate/ports.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <tq-utils.h>

#include <cstdint>

#include "foundation/strings.h"
#include "sys/handles.h"

namespace {

constexpr uint32_t kFirstPort = 1025;
constexpr uint32_t kPortChoices = 64510;  // 1025 to 65534
constexpr int kMaxCandidates = 1000;

// -1 without a socket, 1 when the bind fails, 0 when it succeeds.
int bind_probe(int type, int port) {
  tq::UniqueFd fd(socket(AF_INET, type | SOCK_CLOEXEC, 0));
  if (!fd) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Callers must pass 0 to 65535: the cast keeps the low 16 bits, so 65537 would probe port 1.
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  return bind(fd.get(), reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0 ? 0 : 1;
}

}  // namespace

int udp_port_in_use(int port) noexcept { return bind_probe(SOCK_DGRAM, port) != 0 ? 1 : 0; }

int tcp_port_in_use(int port) noexcept { return bind_probe(SOCK_STREAM, port); }

extern "C" int check_port(int port) noexcept {
  const int udp = udp_port_in_use(port);
  const int tcp = tcp_port_in_use(port);
  return udp != 0 || tcp != 0 ? 1 : 0;
}

extern "C" int get_port(void) noexcept {
  // Draws may repeat, so this bounds the attempts, not the number of different ports tried.
  for (int i = 0; i < kMaxCandidates; ++i) {
    uint32_t draw;
    if (!tq::random_below(kPortChoices, draw)) return -1;
    const int port = static_cast<int>(kFirstPort + draw);
    if (udp_port_in_use(port) == 0 && tcp_port_in_use(port) == 0) return port;
  }
  return -1;
}
