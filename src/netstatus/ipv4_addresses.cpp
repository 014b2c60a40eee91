#include <sys/ioctl.h>
#include <tq-utils.h>

#include <cstdio>
#include <cstring>

#include "netstatus/ifreq.h"
#include "sys/handles.h"
#include "sys/sys_file.h"
#include "sys/sys_path.h"

namespace {

int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The kernel prints the address as the CPU's own 32-bit integer in hex ("0101A8C0" for 192.168.1.1
// on a little-endian router, "C0A80101" on a big-endian one): in memory its bytes are in network order.
bool route_hex_to_dotted(const char *hex, char out[16]) noexcept {
  if (std::strlen(hex) != 8) return false;
  uint32_t value = 0;
  for (int i = 0; i < 8; ++i) {
    const int digit = hex_digit(hex[i]);
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  unsigned char bytes[4];
  std::memcpy(bytes, &value, sizeof bytes);
  std::snprintf(out, 16, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
  return true;
}

}  // namespace

extern "C" int tq_get_ip_by_ifname(const char *ifname, char *buf, unsigned int size) noexcept {
  if (ifname == nullptr || buf == nullptr) return -1;
  bool no_socket = false;
  tq::query_ipv4(ifname, SIOCGIFADDR, buf, size, &no_socket);
  return no_socket ? -1 : 0;
}

extern "C" int get_gateway_by_ifname(const char *ifname, char *gateway) noexcept {
  if (ifname == nullptr || gateway == nullptr) return -1;
  const tq::UniqueFile in = tq::open_sys_stream(tq::SysPath("/proc/net/route"));
  if (!in) return -1;
  char iface[16];
  char hex[10];
  // Tokens, not lines: the header is read as one more record and never matches.
  while (std::fscanf(in.get(), "%15s %*99s %9s %*99s %*99s %*99s %*99s %*99s %*99s %*99s %*99s \n", iface, hex) == 2) {
    if (std::strcmp(hex, "00000000") == 0 || std::strcmp(iface, ifname) != 0) continue;
    char dotted[16];
    if (!route_hex_to_dotted(hex, dotted)) continue;
    std::memcpy(gateway, dotted, std::strlen(dotted) + 1);
    return 0;
  }
  return -1;
}
