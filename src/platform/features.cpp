#include <tq-utils.h>

#include <array>
#include <string_view>

#include "device/model_table.h"
#include "uci/config_store.h"

namespace {

template <std::size_t N>
int on_models(const std::array<std::string_view, N> &models) {
  return tq::model_in(models, tq_get_model()) ? 1 : 0;
}

constexpr std::array<std::string_view, 1> kCbcCipher = {"ty11"};
constexpr std::array<std::string_view, 1> kDualFirmware = {"zd22"};
constexpr std::array<std::string_view, 1> kPartitionLayout = {"ty11"};
constexpr std::array<std::string_view, 1> kMeshSubnetUpgrade = {"kj42"};
constexpr std::array<std::string_view, 5> kNoTethering = {"fu26", "dn30", "ty12", "qr12", "fu22"};
constexpr std::array<std::string_view, 5> kMtSeries = {"dn30", "pk86-v2", "ty12", "pk81", "wz71"};
constexpr std::array<std::string_view, 1> kWanMacFromBase = {"fu26"};

}  // namespace

extern "C" const char *platform_get_ovpn_default_cipher(void) noexcept {
  return on_models(kCbcCipher) ? "AES-128-CBC" : "AES-256-GCM";
}

extern "C" int platform_get_wan_mac(char *buf, int size) noexcept {
  if (buf == nullptr || size < 1) return -1;
  {
    const tq::ConfigStore store;
    store.get("wireless", "wan_dev", "macaddr", buf, size);
    if (buf[0] == '\0') store.get("network", "wan", "macaddr", buf, size);
  }
  if (buf[0] == '\0' && on_models(kWanMacFromBase)) read_tq_mac(buf, size);
  return buf[0] != '\0' ? 0 : -1;
}

extern "C" int platform_support_dual_firmware(void) noexcept { return on_models(kDualFirmware); }

extern "C" int platform_is_partition_layout(void) noexcept { return on_models(kPartitionLayout); }

extern "C" int platform_support_mesh_subnet_upgrade(void) noexcept { return on_models(kMeshSubnetUpgrade); }

extern "C" int platform_support_tethering(void) noexcept { return on_models(kNoTethering) ? 0 : 1; }

extern "C" int platform_is_mt_series(void) noexcept { return on_models(kMtSeries); }

extern "C" int use_device_describe_interface(void) noexcept {
  const tq::ConfigStore store;
  char device[8] = {};
  store.get("network", "lan", "device", device, sizeof device);
  return device[0] != '\0' ? 1 : 0;
}
