// net: the network status of the board.
#include <tq-utils.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "commands.h"

namespace tqutil {

namespace {

int net_status() {
  const int up = get_net_status();
  std::printf("%s\n", up ? "online" : "offline");
  return up ? kOk : kNo;
}

int net_public_ip() {
  char ip[64] = "";
  get_public_ip(ip, sizeof ip);
  if (ip[0] == '\0') {
    std::fprintf(stderr, "tqutil net public-ip: no echo service answered (or the board is offline)\n");
    return kNo;
  }
  std::fputs(ip, stdout);
  if (ip[std::strlen(ip) - 1] != '\n') std::putchar('\n');
  return kOk;
}

int net_ip(const char *iface) {
  char ip[64] = "";
  if (tq_get_ip_by_ifname(iface, ip, sizeof ip) != 0 || ip[0] == '\0') return kNo;
  char v6[64] = "";
  unsigned prefix = 0;
  std::printf("ipv4 %s\n", ip);
  if (get_ipaddrv6_by_ifname(iface, v6, &prefix, 0) == 0) std::printf("ipv6 %s/%u\n", v6, prefix);
  return kOk;
}

int net_gateway(const char *iface) {
  char v4[64] = "", v6[64] = "";
  const bool has4 = get_gateway_by_ifname(iface, v4) == 0;
  const bool has6 = get_gatewayv6_by_ifname(iface, v6) == 0;
  if (has4) std::printf("ipv4 %s\n", v4);
  if (has6) std::printf("ipv6 %s\n", v6);
  return has4 || has6 ? kOk : kNo;
}

int net_ifstats(const char *iface) {
  char addr[16] = "", mask[16] = "";
  uint64_t rx = 0, tx = 0;
  if (get_ifstats_by_ifname(iface, addr, mask, &rx, &tx) != 0) return kNo;
  std::printf("address %s\nnetmask %s\nrx_bytes %" PRIu64 "\ntx_bytes %" PRIu64 "\n", addr[0] ? addr : "-",
              mask[0] ? mask : "-", rx, tx);
  return kOk;
}

int net_dns(const char *iface) {
  char dns1[64] = "", dns2[64] = "";
  if (get_dns_by_interface(iface, dns1, sizeof dns1, dns2, sizeof dns2) != 0) return kNo;
  std::printf("%s\n", dns1);
  if (dns2[0] != '\0') std::printf("%s\n", dns2);
  return kOk;
}

}  // namespace

int cmd_net(int argc, char **argv) {
  if (argc < 2) return usage_error("net", "needs status, public-ip, ip, gateway, ifstats or dns");
  const std::string_view what = argv[1];
  if (what == "status" || what == "public-ip") {
    if (argc != 2) return usage_error("net", "takes no further arguments here");
    return what == "status" ? net_status() : net_public_ip();
  }
  if (argc != 3) return usage_error("net", "needs an interface");
  const char *iface = argv[2];
  if (what == "ip") return net_ip(iface);
  if (what == "gateway") return net_gateway(iface);
  if (what == "ifstats") return net_ifstats(iface);
  if (what == "dns") return net_dns(iface);
  return usage_error("net", "unknown query");
}

}  // namespace tqutil
