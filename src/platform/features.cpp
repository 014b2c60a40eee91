#include <tq-utils.h>

#include "board/catalogue.h"
#include "uci/config_store.h"

namespace {

const tq::board::Features &features() { return tq::board::exact_facts(tq_get_model()).features; }

}  // namespace

extern "C" const char *platform_get_ovpn_default_cipher(void) noexcept {
  return features().cbc_cipher ? "AES-128-CBC" : "AES-256-GCM";
}

extern "C" int platform_get_wan_mac(char *buf, int size) noexcept {
  if (buf == nullptr || size < 1) return -1;
  {
    const tq::ConfigStore store;
    store.get("wireless", "wan_dev", "macaddr", buf, size);
    if (buf[0] == '\0') store.get("network", "wan", "macaddr", buf, size);
  }
  if (buf[0] == '\0' && features().wan_mac_from_base) read_tq_mac(buf, size);
  return buf[0] != '\0' ? 0 : -1;
}

extern "C" int platform_support_dual_firmware(void) noexcept { return features().dual_firmware; }

extern "C" int platform_is_partition_layout(void) noexcept { return features().partition_layout; }

extern "C" int platform_support_mesh_subnet_upgrade(void) noexcept { return features().mesh_subnet_upgrade; }

extern "C" int platform_support_tethering(void) noexcept { return features().no_tethering ? 0 : 1; }

extern "C" int platform_is_mt_series(void) noexcept { return features().mt_series; }

extern "C" int use_device_describe_interface(void) noexcept {
  const tq::ConfigStore store;
  char device[8] = {};
  store.get("network", "lan", "device", device, sizeof device);
  return device[0] != '\0' ? 1 : 0;
}
