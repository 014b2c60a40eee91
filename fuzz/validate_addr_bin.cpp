/*
 * Checks ip_addr_str_to_bin and get_address_s_net on one input, whose first byte is a prefix
 * length and whose rest is address text. A text that parses must survive printing with inet_ntop
 * and parsing again, and its network is then checked bit by bit; a mismatch aborts.
 */
#include <arpa/inet.h>
#include <tq-utils.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The network must keep the top `prefix` bits of the address and clear the rest.
void check_network(const ip_addr_bin &addr, unsigned prefix) {
  ip_addr_bin net;
  std::memset(&net, 0x5A, sizeof net);
  const ip_addr_bin untouched = net;
  const unsigned bits = addr.family == AF_INET ? 32 : 128;
  const int result = get_address_s_net(&addr, prefix, &net);
  // The prefix comes from one byte and can reach 255: 33 with an IPv4 address must give -1 and
  // leave net as filled.
  if (prefix > bits) {
    if (result != -1 || std::memcmp(&net, &untouched, sizeof net) != 0) std::abort();
    return;
  }
  if (result != 0 || net.family != addr.family) std::abort();
  for (unsigned bit = 0; bit < bits; ++bit) {
    // Bit 0 is the top bit of byte 0, so bit 10 is in byte 1 at shift 5.
    const int shift = 7 - static_cast<int>(bit % 8);
    const int a = addr.address[bit / 8] >> shift & 1;
    const int n = net.address[bit / 8] >> shift & 1;
    if (n != (bit < prefix ? a : 0)) std::abort();
  }
  // One object used as both input and output must give the same network.
  ip_addr_bin in_place = addr;
  if (get_address_s_net(&in_place, prefix, &in_place) != 0 || std::memcmp(in_place.address, net.address, bits / 8) != 0)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const unsigned prefix = data[0];
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  const char *s = text.c_str();
  ip_addr_bin out;
  std::memset(&out, 0xA5, sizeof out);
  const ip_addr_bin before = out;
  const int result = ip_addr_str_to_bin(s, &out);
  const size_t len = std::strlen(s);
  if (result != 0) {
    if (std::memcmp(&out, &before, sizeof out) != 0) std::abort();
    if (result != (len > 127 ? -1 : -3)) std::abort();
    return 0;
  }
  // What parses prints back and parses again to the same bytes.
  char back[INET6_ADDRSTRLEN];
  ip_addr_bin again;
  if (out.family == AF_INET) {
    if (len > 15 || std::memcmp(out.address + 4, before.address + 4, 12) != 0) std::abort();
  } else if (out.family != AF_INET6 || len > 79) {
    std::abort();
  }
  if (inet_ntop(out.family, out.address, back, sizeof back) == nullptr) std::abort();
  if (ip_addr_str_to_bin(back, &again) != 0 || again.family != out.family ||
      std::memcmp(again.address, out.address, out.family == AF_INET ? 4 : 16) != 0)
    std::abort();
  check_network(out, prefix);
  return 0;
}
