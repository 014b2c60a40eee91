#include <tq-utils.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string_view>

#include "device/hardware.h"
#include "device/model_table.h"
#include "sys/sys_path.h"
#include "uci/config_store.h"

namespace {

struct SecondWanPort {
  std::string_view model;
  const char *device;
};

constexpr std::array<SecondWanPort, 16> kSecondWanPorts = {{
    {"dn38", "eth1"},
    {"dn34", "eth1"},
    {"dn33", "eth1"},
    {"vy53", "eth1"},
    {"fu25", "eth1"},
    {"pk88", "eth1"},
    {"vy51", "eth1"},
    {"pk90", "lan1"},
    {"vy55", "lan1"},
    {"dn37v2", "eth0"},
    {"kj43", "eth1.3"},
    {"pk89", "eth0.2"},
    {"wz71", "lan"},
    {"vy57", "eth1.2"},
    {"vy56", "eth1.2"},
    {"vy52", "eth1.2"},
}};

const char *override_name(const char *model) {
  // A kj43 without the VLAN port shares its second WAN with the LAN override.
  if (model != nullptr && std::string_view(model) == "kj43" &&
      access(tq::SysPath("/proc/tq-hw-info/secondwan_vlan_port"), F_OK) != 0)
    return "lan";
  return "secondwan";
}

}  // namespace

extern "C" int get_device_secondwan_port(char *buf, int size) noexcept {
  if (buf == nullptr || size < 1) return -1;
  const char *model = tq_get_model();
  if (read_board_override(override_name(model), buf, size) == 0) return 0;

  char vlan[8] = {};
  char switch_device[16] = {};
  {
    const tq::ConfigStore store;
    if (store.get("network", "vlan_secondwan", "vlan", vlan, sizeof vlan) && vlan[0] != '\0')
      store.get("board_special", "switch", "device", switch_device, sizeof switch_device);
  }
  // Without a switch device the VLAN rule would name ".<vlan>", which is no device at all.
  if (vlan[0] != '\0' && switch_device[0] != '\0') {
    char device[36] = {};
    std::snprintf(device, sizeof device, "%s.%s", switch_device, vlan);
    std::snprintf(buf, static_cast<size_t>(size), "%s", device);
    return 0;
  }
  const SecondWanPort *row = tq::find_model_row(kSecondWanPorts, model);
  if (row == nullptr) return -2;
  std::snprintf(buf, static_cast<size_t>(size), "%s", row->device);
  return 0;
}
