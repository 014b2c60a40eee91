#include <tq-utils.h>

#include "board/catalogue.h"
#include "device/hardware.h"
#include "platform/port_map.h"

namespace {

int probe_link(const tq::board::Cable &cable, const char *role) {
  switch (cable.probe) {
    case tq::board::Probe::kPortMap:
      return tq::port_map_link_up(role);
    case tq::board::Probe::kSwitch:
      return switch_port_link_up(cable.device.c_str(), cable.port.c_str());
    case tq::board::Probe::kInterface:
      return ethernet_link_detected(cable.device.c_str());
    case tq::board::Probe::kUnlisted:
      break;
  }
  return 0;
}

}  // namespace

extern "C" int platform_check_wan_cable(void) noexcept {
  const tq::board::Cable &cable = tq::board::exact_facts(tq_get_model()).wan_cable;
  char wan[32] = {};
  tq::read_hw_key(tq::hw_key("wan"), wan, sizeof wan, tq::HwSource::kNodeOnly);
  if (cable.probe != tq::board::Probe::kUnlisted) return probe_link(cable, "wan");
  return ethernet_link_detected(wan);
}

extern "C" int platform_check_secondwan_cable(void) noexcept {
  return probe_link(tq::board::exact_facts(tq_get_model()).second_wan_cable, "secondwan");
}

extern "C" int platform_check_usbwan_cable(void) noexcept {
  char ifname[24] = {};
  if (get_device_usbwan_port(ifname, sizeof ifname) != 0) return 0;
  return ethernet_link_detected(ifname);
}
