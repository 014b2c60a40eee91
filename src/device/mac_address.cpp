#include <tq-utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/catalogue.h"
#include "sys/handles.h"
#include "uci/network_config.h"

namespace {

constexpr std::size_t kMacTextLength = 17;  // six two-digit fields and five colons

}  // namespace

extern "C" void remove_colon(char *text) noexcept {
  if (text == nullptr) return;
  char *out = text;
  for (const char *in = text; *in != '\0'; ++in)
    if (*in != ':') *out++ = *in;
  *out = '\0';
}

extern "C" char *macaddr_add(const char *mac, int increment) noexcept {
  if (mac == nullptr || std::strlen(mac) < kMacTextLength) return nullptr;
  char low[9] = {};
  std::memcpy(low, mac + 9, 8);
  remove_colon(low);
  const unsigned long value = std::strtoul(low, nullptr, 16);
  // Only the last three bytes move; a carry out of them is dropped.
  const unsigned long sum = (value + static_cast<unsigned long>(static_cast<long>(increment))) & 0xffffffUL;
  char *result = static_cast<char *>(std::malloc(kMacTextLength + 1));
  if (result == nullptr) return nullptr;
  std::snprintf(result, kMacTextLength + 1, "%.8s:%02lx:%02lx:%02lx", mac, (sum >> 16) & 0xff, (sum >> 8) & 0xff,
                sum & 0xff);
  return result;
}

extern "C" void set_mac_by_device(const char *device, const char *mac) noexcept {
  if (device == nullptr || mac == nullptr) return;
  tq::network_config::set_device_option(device, "macaddr", mac);
}

extern "C" void set_secondwan_mac(const char *device) noexcept {
  if (device == nullptr || !tq::board::exact_facts(tq_get_model()).second_wan_mac) return;
  char mac[kMacTextLength + 1] = {};
  // Without a whole base address there is nothing to derive from.
  if (read_tq_mac(mac, sizeof mac) != 0 || std::strlen(mac) < kMacTextLength) return;
  if (const tq::UniqueMalloc<char> next(macaddr_add(mac, 1)); next) std::snprintf(mac, sizeof mac, "%s", next.get());
  set_mac_by_device(device, mac);
}
