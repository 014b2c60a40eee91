/*
 * Reports whether a cable is plugged into the WAN, second WAN or USB WAN port, as 1 or 0. Two
 * tables pair a model code with the way its link is read, and probe_link turns the matching row
 * into a call to the helpers of port_map.h, which run the tools. A model without a row is handled
 * per port: the WAN check asks the interface named in /proc, while the second WAN check answers 0.
 */
#include <tq-utils.h>

#include <array>
#include <string_view>

#include "device/model_table.h"
#include "platform/port_map.h"
#include "sys/sys_file.h"
#include "sys/sys_path.h"

namespace {

// How a model's port link is read: through the port map, a switch port, or an interface.
enum class Probe { kPortMap, kSwitch, kInterface };

// The probe decides which strings count: a port-map row leaves both empty, and an interface row
// uses device alone.
struct CableRow {
  std::string_view model;
  Probe probe;
  const char *device;  // switch name, or interface name
  const char *port;    // switch port
};

// role matters only to port-map rows, where it picks the port from the configuration.
int probe_link(const CableRow &row, const char *role) {
  switch (row.probe) {
    case Probe::kPortMap:
      return tq::port_map_link_up(role);
    case Probe::kSwitch:
      return switch_port_link_up(row.device, row.port);
    case Probe::kInterface:
      return ethernet_link_detected(row.device);
  }
  // Each listed probe returns above, so this is reached only with a value outside the enumeration.
  return 0;
}

constexpr CableRow sw(std::string_view model, const char *switch_name, const char *port) {
  return {model, Probe::kSwitch, switch_name, port};
}
constexpr CableRow eth(std::string_view model, const char *ifname) { return {model, Probe::kInterface, ifname, ""}; }

// Any other model reads the interface that the hardware tree names as WAN.
constexpr std::array kWanCable = {
    CableRow{"vy52", Probe::kPortMap, "", ""},
    sw("pk83", "switch0", "0"),
    sw("pk91", "switch0", "0"),
    sw("dn30", "switch0", "0"),
    sw("pk86-v2", "switch0", "0"),
    sw("ty12", "switch0", "0"),
    sw("fu23", "switch0", "0"),
    sw("fu24", "switch0", "0"),
    sw("zd24", "switch0", "1"),
    sw("dn32", "switch0", "5"),
    sw("kj43", "switch1", "1"),
};

// Any other model has no second WAN port.
constexpr std::array kSecondWanCable = {
    CableRow{"vy52", Probe::kPortMap, "", ""},
    eth("dn38", "eth1"),
    eth("dn34", "eth1"),
    eth("dn33", "eth1"),
    eth("vy53", "eth1"),
    eth("fu25", "eth1"),
    eth("pk88", "eth1"),
    eth("vy51", "eth1"),
    eth("dn37v2", "eth0"),
    eth("wz71", "lan"),
    eth("pk90", "lan1"),
    eth("vy55", "lan1"),
    sw("kj43", "switch1", "2"),
    sw("vy57", "switch1", "7"),
    sw("vy56", "switch1", "7"),
    sw("pk89", "switch0", "0"),
};

}  // namespace

extern "C" int platform_check_wan_cable(void) noexcept {
  const char *model = tq_get_model();
  char wan[32] = {};
  tq::read_sys_line(tq::SysPath("/proc/tq-hw-info/wan"), wan, sizeof wan);
  // A row wins over the interface name just read: kj43 asks port 1 of switch1 whatever /proc says.
  if (const CableRow *row = tq::find_model_row(kWanCable, model)) return probe_link(*row, "wan");
  return ethernet_link_detected(wan);
}

extern "C" int platform_check_secondwan_cable(void) noexcept {
  const CableRow *row = tq::find_model_row(kSecondWanCable, tq_get_model());
  return row != nullptr ? probe_link(*row, "secondwan") : 0;
}

extern "C" int platform_check_usbwan_cable(void) noexcept {
  char ifname[24] = {};
  // A nonzero result means no interface name was obtained, which counts as no cable.
  if (get_device_usbwan_port(ifname, sizeof ifname) != 0) return 0;
  return ethernet_link_detected(ifname);
}
