/*
 * Finds an interface's IPv6 address and default gateway in the kernel's text tables under
 * /proc/net. Both lookups read records field by field until one matches, then pass its bare hex
 * digits through the same conversion to normal address text. The first match decides the result;
 * reaching the end of the table, or a record that does not scan, gives -1.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <tq-utils.h>

#include <cstdio>
#include <cstring>

#include "sys/handles.h"
#include "sys/sys_file.h"
#include "sys/sys_path.h"

namespace {

// /proc/net writes IPv6 addresses as 32 bare hex digits; out gets the compressed text (46 bytes).
bool proc_hex_to_text(const char *hex, char *out) noexcept {
  if (std::strlen(hex) != 32) return false;
  // 32 digits, 7 colons and the NUL make exactly 40 bytes, which the length check above
  // guarantees.
  char grouped[40];
  char *p = grouped;
  for (int i = 0; i < 32; ++i) {
    if (i > 0 && i % 4 == 0) *p++ = ':';
    *p++ = hex[i];
  }
  *p = '\0';
  in6_addr addr{};
  char text[INET6_ADDRSTRLEN];
  // Parsing and printing again gives the short form: 31 zeros followed by a 1 become "::1". It
  // also rejects characters that are not hex digits.
  if (inet_pton(AF_INET6, grouped, &addr) != 1) return false;
  if (inet_ntop(AF_INET6, &addr, text, sizeof text) == nullptr) return false;
  std::memcpy(out, text, std::strlen(text) + 1);
  return true;
}

}  // namespace

extern "C" int get_ipaddrv6_by_ifname(const char *ifname, char *addr, unsigned int *prefix_len, int scope) noexcept {
  if (ifname == nullptr || addr == nullptr) return -1;
  const tq::UniqueFile in = tq::open_sys_stream(tq::SysPath("/proc/net/if_inet6"));
  if (!in) return -1;
  // Each text buffer is one byte larger than its scanf width, for the NUL; the two must change
  // together.
  char hex[33];
  char iface[33];
  unsigned int index = 0, plen = 0, rec_scope = 0, flags = 0;
  // The kernel prints the interface index with as many digits as it needs, so it is read
  // unbounded: a two-digit field would shift every later field once indexes pass 255.
  while (std::fscanf(in.get(), "%32s %x %2x %2x %2x %32s\n", hex, &index, &plen, &rec_scope, &flags, iface) == 6) {
    // The scope must equal the caller's value exactly, so an interface with addresses in several
    // scopes yields the first one of the scope asked for.
    if (static_cast<int>(rec_scope) != scope || std::strcmp(iface, ifname) != 0) continue;
    if (!proc_hex_to_text(hex, addr)) return -1;
    if (prefix_len != nullptr) *prefix_len = plen;
    return 0;
  }
  return -1;
}

extern "C" int get_gatewayv6_by_ifname(const char *ifname, char *gateway) noexcept {
  if (ifname == nullptr || gateway == nullptr) return -1;
  const tq::UniqueFile in = tq::open_sys_stream(tq::SysPath("/proc/net/ipv6_route"));
  if (!in) return -1;
  char dest[33], src[33], next_hop[33], metric[9], refs[9], use[9], flags[9], iface[33];
  unsigned int dest_plen = 0, src_plen = 0;
  while (std::fscanf(in.get(), "%32s %2x %32s %2x %32s %8s %8s %8s %8s %32s\n", dest, &dest_plen, src, &src_plen,
                     next_hop, metric, refs, use, flags, iface) == 10) {
    // Only the default route has both a zero destination and prefix length 0; ::/8 has the same
    // digits but covers less.
    if (std::strcmp(dest, "00000000000000000000000000000000") != 0 || dest_plen != 0) continue;
    if (std::strcmp(iface, ifname) != 0) continue;
    // A default route without a gateway has a next hop of all zeros, which comes back as "::" with
    // result 0.
    return proc_hex_to_text(next_hop, gateway) ? 0 : -1;
  }
  return -1;
}
