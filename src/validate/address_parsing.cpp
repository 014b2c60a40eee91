/*
 * Turns address text into a family and network-order bytes, and masks such a binary address down
 * to its network. What the first function fills in, the second takes as input, and both write
 * their output only on success.
 */
#include <arpa/inet.h>
#include <tq-utils.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kMaxText = 127;
constexpr size_t kMaxIpv4Text = 15;
constexpr size_t kMaxIpv6Text = 79;

}  // namespace

extern "C" int ip_addr_str_to_bin(const char *str, ip_addr_bin *out) noexcept {
  if (str == nullptr || out == nullptr) return -1;
  const size_t len = strnlen(str, kMaxText + 1);
  if (len > kMaxText) return -1;
  unsigned char bytes[16];
  if (len <= kMaxIpv4Text && inet_pton(AF_INET, str, bytes) == 1) {
    out->family = AF_INET;
    // Only four bytes are written here; the rest of address keeps its earlier content.
    std::memcpy(out->address, bytes, 4);
    return 0;
  }
  if (len > kMaxIpv6Text || inet_pton(AF_INET6, str, bytes) != 1) return -3;
  out->family = AF_INET6;
  std::memcpy(out->address, bytes, sizeof bytes);
  return 0;
}

extern "C" int get_address_s_net(const ip_addr_bin *addr, unsigned int prefix, ip_addr_bin *net) noexcept {
  if (addr == nullptr || net == nullptr) return -1;
  if (addr->family == AF_INET && prefix <= 32) {
    uint32_t value;
    std::memcpy(&value, addr->address, sizeof value);
    // Shifting 32 bits by 32 is undefined, so prefix 0 has its own mask.
    const uint32_t mask = prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
    value = htonl(ntohl(value) & mask);
    std::memcpy(net->address, &value, sizeof value);
  } else if (addr->family == AF_INET6 && prefix <= 128) {
    uint8_t bytes[16] = {};
    const unsigned whole = prefix / 8;
    std::memcpy(bytes, addr->address, whole);
    // For prefix 20, byte 2 is masked with 0xF0; prefix 128 leaves no byte to mask.
    if (whole < 16) bytes[whole] = static_cast<uint8_t>(addr->address[whole] & (0xFF00U >> (prefix % 8)));
    std::memcpy(net->address, bytes, sizeof bytes);
  } else {
    return -1;
  }
  net->family = addr->family;
  return 0;
}
