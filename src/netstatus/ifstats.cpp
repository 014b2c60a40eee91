/*
 * Collects the IPv4 address, netmask and traffic counts of one interface. A walk over the
 * getifaddrs list takes counts from the packet entry and the address from the IPv4 entry. For a
 * point-to-point link the counts are then asked of the PPP driver, with the statistics files as
 * the fallback. The netmask comes last, from a separate ioctl. Each output pointer may be null
 * when the caller does not want that value.
 */
#include <ifaddrs.h>
#include <linux/if_link.h>
#include <linux/ppp-ioctl.h>
#include <linux/ppp_defs.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <tq-utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "netstatus/ifreq.h"
#include "sys/handles.h"
#include "sys/sys_file.h"
#include "sys/sys_path.h"

namespace {

struct IfaddrsFree {
  void operator()(ifaddrs *list) const noexcept { freeifaddrs(list); }
};
using UniqueIfaddrs = std::unique_ptr<ifaddrs, IfaddrsFree>;

// The PPP driver's statistics request: an interface request whose data points at the record.
struct PppStatsRequest {
  ifreq req;
  ppp_stats stats;
};

struct Counters {
  uint64_t *rx;
  uint64_t *tx;
  void put(uint64_t rx_value, uint64_t tx_value) const noexcept {
    if (rx != nullptr) *rx = rx_value;
    if (tx != nullptr) *tx = tx_value;
  }
};

bool ppp_driver_counters(const char *ifname, const Counters &out) noexcept {
  const tq::UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  PppStatsRequest r{};
  r.req = tq::make_ifreq(ifname);
  // The pointer leads into r itself, so r must stay where it is until the ioctl has filled stats.
  r.req.ifr_data = reinterpret_cast<char *>(&r.stats);
  if (ioctl(fd.get(), SIOCGPPPSTATS, &r.req) != 0) return false;
  out.put(r.stats.p.ppp_ibytes, r.stats.p.ppp_obytes);
  return true;
}

bool read_counter_file(const char *ifname, const char *counter, uint64_t *value) noexcept {
  const tq::SysPath path = tq::SysPath::format("/sys/class/net/%s/statistics/%s", ifname, counter);
  const tq::UniqueFile in = tq::open_sys_stream(path);
  if (!in) return false;
  char line[20] = {};
  // An empty file leaves *value as the caller set it and still counts as read.
  if (std::fgets(line, sizeof line, in.get()) != nullptr) *value = std::strtoull(line, nullptr, 10);
  return true;
}

// The statistics files hold 64-bit counts; without tx_bytes neither count is taken.
void counter_files(const char *ifname, const Counters &out) noexcept {
  uint64_t tx = 0;
  if (!read_counter_file(ifname, "tx_bytes", &tx)) return;
  if (out.tx != nullptr) *out.tx = tx;
  uint64_t rx = 0;
  // The sent count is already stored here, so a failure on rx_bytes leaves the caller's receive
  // count unchanged.
  if (read_counter_file(ifname, "rx_bytes", &rx) && out.rx != nullptr) *out.rx = rx;
}

}  // namespace

extern "C" int get_ifstats_by_ifname(const char *ifname, char *addr, char *netmask, uint64_t *rx_bytes,
                                     uint64_t *tx_bytes) noexcept {
  if (ifname == nullptr) return -1;
  const Counters counters{rx_bytes, tx_bytes};
  int result = -1;
  {
    // The list is needed only inside this block and is freed at its end, or on the early return
    // within it.
    ifaddrs *raw = nullptr;
    if (getifaddrs(&raw) != 0) return -1;
    const UniqueIfaddrs list(raw);
    for (const ifaddrs *e = list.get(); e != nullptr; e = e->ifa_next) {
      if (e->ifa_addr == nullptr || std::strcmp(e->ifa_name, ifname) != 0) continue;
      const int family = e->ifa_addr->sa_family;
      // IPv6 entries are passed over before result is set, so an interface listed with nothing
      // else gives -1.
      if (family == AF_INET6) continue;
      // One matching entry is enough for success: an interface that is present but has no IPv4
      // address returns 0 with addr untouched.
      result = 0;
      if (family == AF_PACKET) {
        if (e->ifa_data != nullptr) {
          const auto *link = static_cast<const rtnl_link_stats *>(e->ifa_data);
          counters.put(link->rx_bytes, link->tx_bytes);
        }
        continue;
      }
      if (family != AF_INET) continue;
      char host[255];
      if (getnameinfo(e->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) return -1;
      if (addr != nullptr) {
        // addr must hold 16 bytes. When the interface has several IPv4 addresses, the last one in
        // the list stays.
        const size_t len = strnlen(host, 15);  // numeric IPv4 text always fits
        std::memcpy(addr, host, len);
        addr[len] = '\0';
      }
      // These counts replace any that a packet entry put there earlier in the walk.
      if ((e->ifa_flags & IFF_POINTOPOINT) != 0 && (rx_bytes != nullptr || tx_bytes != nullptr)) {
        if (!ppp_driver_counters(ifname, counters)) counter_files(ifname, counters);
      }
    }
  }
  // The outcome is not part of the result: if the query fails, netmask keeps its old content. 16
  // bytes hold the longest dotted text, 15 characters, and its NUL.
  if (netmask != nullptr) tq::query_ipv4(ifname, SIOCGIFNETMASK, netmask, 16);
  return result;
}
