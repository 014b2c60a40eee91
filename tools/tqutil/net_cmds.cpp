// net: the network status of the board.
#include <tq-utils.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "commands.h"

namespace tqutil {

namespace {

// The library's buffers start out empty, so an empty text here means that nothing was filled in.
Value text_or_absent(const char *text) { return text[0] != '\0' ? Value::of(text) : Value::absent(); }

int net_status() {
  const bool up = get_net_status() != 0;
  // Being offline is an answer too: it is printed in full as false, and only the exit status turns
  // to 1.
  if (mode().json)
    print_json(to_json(Fields{{"online", Value::flag(up)}}));
  else
    std::printf("%s\n", up ? "online" : "offline");
  return up ? kOk : kNo;
}

int net_public_ip() {
  char ip[64] = "";
  // The call's result is not looked at; the buffer starts empty, and whether it holds text
  // afterwards decides.
  get_public_ip(ip, sizeof ip);
  // Cuts the reply at its first line end, so that a reply of a bare newline becomes empty and
  // counts as no answer.
  ip[std::strcspn(ip, "\r\n")] = '\0';
  if (ip[0] == '\0') {
    complain("tqutil net public-ip: no echo service answered (or the board is offline)");
    return no_answer(absent_fields({"public_ip"}), kNo);
  }
  return answer({{"public_ip", Value::of(ip)}});
}

int net_ip(const char *iface) {
  char ip[64] = "";
  // IPv4 decides whether there is an answer at all; IPv6 is looked up only after it and may be
  // missing.
  if (tq_get_ip_by_ifname(iface, ip, sizeof ip) != 0 || ip[0] == '\0') {
    complain("tqutil net ip: %s: no IPv4 address on this machine's interface", iface);
    return no_answer(absent_fields({"ipv4", "ipv6"}), kNo);
  }
  char v6[64] = "";
  unsigned prefix = 0;
  Value ipv6 = Value::absent();
  // Address and prefix length become one text: "fe80::1" and 64 give "fe80::1/64".
  if (get_ipaddrv6_by_ifname(iface, v6, &prefix, 0) == 0)
    ipv6 = Value::of(std::string(v6) + "/" + std::to_string(prefix));
  // A missing IPv6 address is left out of the text lines but stays in the JSON as null.
  return answer({{"ipv4", Value::of(ip)}, {"ipv6", ipv6}}, true);
}

int net_gateway(const char *iface) {
  // The calls are given no buffer size, so these must hold the longest text form, which for IPv6
  // takes 46 bytes with its NUL.
  char v4[64] = "", v6[64] = "";
  // Both families are asked before judging, since a gateway in either one is enough for an answer.
  const bool has4 = get_gateway_by_ifname(iface, v4) == 0;
  const bool has6 = get_gatewayv6_by_ifname(iface, v6) == 0;
  if (!has4 && !has6) {
    complain("tqutil net gateway: %s: no gateway in the board's routing tables", iface);
    return no_answer(absent_fields({"ipv4", "ipv6"}), kNo);
  }
  return answer({{"ipv4", has4 ? Value::of(v4) : Value::absent()}, {"ipv6", has6 ? Value::of(v6) : Value::absent()}},
                true);
}

int net_ifstats(const char *iface) {
  // Sixteen bytes hold the longest dotted IPv4 text, 15 characters and the NUL; the call is not
  // told the size.
  char addr[16] = "", mask[16] = "";
  uint64_t rx = 0, tx = 0;
  if (get_ifstats_by_ifname(iface, addr, mask, &rx, &tx) != 0) {
    complain("tqutil net ifstats: %s: no such interface on this machine", iface);
    return no_answer(absent_fields({"address", "netmask", "rx_bytes", "tx_bytes"}), kNo);
  }
  // An interface without an address still has byte counts worth showing, so address and netmask
  // may be absent here without making the query fail.
  return answer({{"address", text_or_absent(addr)},
                 {"netmask", text_or_absent(mask)},
                 {"rx_bytes", Value::count(static_cast<int64_t>(rx))},
                 {"tx_bytes", Value::count(static_cast<int64_t>(tx))}});
}

int net_dns(const char *iface) {
  char dns1[64] = "", dns2[64] = "";
  if (get_dns_by_interface(iface, dns1, sizeof dns1, dns2, sizeof dns2) != 0) {
    complain("tqutil net dns: %s: no DNS servers in the board's resolver files", iface);
    return no_answer(absent_fields({"dns"}), kNo);
  }
  if (mode().json) {
    // A Value holds a single text, flag or number, so the list is built by hand. The _new calls
    // hand each reference to its container, and print_json releases the root with everything in
    // it.
    json_t *servers = json_array();
    for (const char *s : {dns1, dns2})
      if (s[0] != '\0') json_array_append_new(servers, json_string(s));
    json_t *root = json_object();
    json_object_set_new(root, "dns", servers);
    return print_json(root);
  }
  std::printf("%s\n", dns1);
  if (dns2[0] != '\0') std::printf("%s\n", dns2);
  return kOk;
}

}  // namespace

void net_details() {
  std::printf(
      "  Where the answers come from, with --root too:\n"
      "    status     online when a tracked address (board's configuration) answers on port 53 over\n"
      "               this machine's network\n"
      "    public-ip  asks the echo services over this machine's network\n"
      "    ip IF      IPv4 of this machine's interface IF (a system call), IPv6 from the board's\n"
      "               proc/net/if_inet6\n"
      "    ifstats IF address, netmask and byte counts of this machine's interface IF\n"
      "    gateway IF the board's proc/net/route and proc/net/ipv6_route\n"
      "    dns IF     the board's resolver files under tmp/\n");
}

int cmd_net(int argc, char **argv) {
  if (argc < 2) return usage_error("net", "needs status, public-ip, ip, gateway, ifstats or dns");
  const std::string_view what = argv[1];
  if (what == "status" || what == "public-ip") {
    if (argc != 2) return usage_error("net", "takes no further arguments here");
    return what == "status" ? net_status() : net_public_ip();
  }
  // The count is checked before the word itself, so "net foo" is told that it needs an interface
  // and only "net foo eth0" that the query is unknown.
  if (argc != 3) return usage_error("net", "needs an interface");
  const char *iface = argv[2];
  if (what == "ip") return net_ip(iface);
  if (what == "gateway") return net_gateway(iface);
  if (what == "ifstats") return net_ifstats(iface);
  if (what == "dns") return net_dns(iface);
  return usage_error("net", "unknown query");
}

}  // namespace tqutil
