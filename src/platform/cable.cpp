#include "platform/cable.h"

#include <tq-utils.h>

#include <cstdio>
#include <cstring>

#include "board/catalogue.h"
#include "device/hardware.h"
#include "exec/search_list.h"
#include "platform/port_map.h"

namespace {

// How one cable's link is read, once the model and the port map have said where.
struct Probe {
  enum Kind { kNone, kSwitch, kInterface } kind = kNone;
  char device[32] = {};  // the switch or the interface
  char port[32] = {};    // the switch's port
};

template <size_t N>
void copy(char (&to)[N], const char *from) {
  std::snprintf(to, N, "%s", from);
}

Probe on_interface(const char *ifname) {
  Probe p{Probe::kInterface};
  copy(p.device, ifname);
  return p;
}

Probe from_port_map(const char *role) {
  char type[16] = {};
  Probe p;
  if (platform_get_actual_port_by_role(role, type, sizeof type, p.device, sizeof p.device, p.port, sizeof p.port) != 0)
    return {};
  if (std::strcmp(type, "gsw") == 0) {
    p.kind = Probe::kSwitch;
    return p;
  }
  return on_interface(p.port);
}

Probe probe_of(const tq::board::Cable &cable, const char *role) {
  switch (cable.probe) {
    case tq::board::Probe::kPortMap:
      return from_port_map(role);
    case tq::board::Probe::kSwitch: {
      Probe p{Probe::kSwitch};
      copy(p.device, cable.device.c_str());
      copy(p.port, cable.port.c_str());
      return p;
    }
    case tq::board::Probe::kInterface:
      return on_interface(cable.device.c_str());
    case tq::board::Probe::kUnlisted:
      break;
  }
  return {};
}

Probe probe_of(tq::WanCable which) {
  switch (which) {
    case tq::WanCable::kWan: {
      const tq::board::Cable &cable = tq::board::exact_facts(tq_get_model()).wan_cable;
      if (cable.probe != tq::board::Probe::kUnlisted) return probe_of(cable, "wan");
      // A model the catalogue does not wire: the interface its hardware node names.
      char wan[32] = {};
      tq::read_hw_key(tq::hw_key("wan"), wan, sizeof wan, tq::HwSource::kNodeOnly);
      return on_interface(wan);
    }
    case tq::WanCable::kSecondWan:
      return probe_of(tq::board::exact_facts(tq_get_model()).second_wan_cable, "secondwan");
    case tq::WanCable::kUsbWan: {
      char ifname[24] = {};
      if (get_device_usbwan_port(ifname, sizeof ifname) != 0) return {};
      return on_interface(ifname);
    }
  }
  return {};
}

int link_up(const Probe &p) {
  switch (p.kind) {
    case Probe::kSwitch:
      return switch_port_link_up(p.device, p.port);
    case Probe::kInterface:
      return ethernet_link_detected(p.device);
    case Probe::kNone:
      break;
  }
  return 0;
}

const char *tool_of(const Probe &p) {
  switch (p.kind) {
    case Probe::kSwitch:
      return "swconfig";
    case Probe::kInterface:
      return "ethtool";
    case Probe::kNone:
      break;
  }
  return nullptr;
}

}  // namespace

namespace tq {

CableLink cable_link(WanCable which) noexcept {
  const Probe p = probe_of(which);
  const char *tool = tool_of(p);
  char found[256];
  if (tool != nullptr && !exec::find_program(tool, found, sizeof found)) return {-1, tool};
  return {link_up(p), nullptr};
}

}  // namespace tq

extern "C" int platform_check_wan_cable(void) noexcept { return link_up(probe_of(tq::WanCable::kWan)); }

extern "C" int platform_check_secondwan_cable(void) noexcept { return link_up(probe_of(tq::WanCable::kSecondWan)); }

extern "C" int platform_check_usbwan_cable(void) noexcept { return link_up(probe_of(tq::WanCable::kUsbWan)); }
