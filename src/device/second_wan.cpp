#include <tq-utils.h>

#include <cstdio>

#include "board/catalogue.h"
#include "device/hardware.h"
#include "uci/config_store.h"

namespace {

const char *override_name(const tq::board::SecondWan &second_wan) {
  if (second_wan.lan_override_without_vlan_node && !tq::has_hw_key(tq::hw_key("secondwan_vlan_port"))) return "lan";
  return "secondwan";
}

}  // namespace

extern "C" int get_device_secondwan_port(char *buf, int size) noexcept {
  if (buf == nullptr || size < 1) return -1;
  const tq::board::SecondWan &second_wan = tq::board::exact_facts(tq_get_model()).second_wan;
  if (read_board_override(override_name(second_wan), buf, size) == 0) return 0;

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
  if (second_wan.port.empty()) return -2;
  std::snprintf(buf, static_cast<size_t>(size), "%s", second_wan.port.c_str());
  return 0;
}
