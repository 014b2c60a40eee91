// Per-model answers and actions.
#include <tq-utils.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "commands.h"

namespace tqutil {

namespace {

Entry flag(const char *name, int answer) { return {name, true, answer ? "yes" : "no"}; }

bool parse_seconds(const char *text, unsigned &seconds) {
  if (*text < '0' || *text > '9') return false;
  char *end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || v > 3600) return false;
  seconds = static_cast<unsigned>(v);
  return true;
}

}  // namespace

std::vector<Entry> platform_values() {
  std::vector<Entry> values;
  values.push_back({"flash_size_kib", true, std::to_string(platform_get_flash_size())});
  const int64_t max_size = platform_get_firmware_max_size();
  values.push_back({"firmware_max_size", max_size > 0, std::to_string(max_size)});
  char url[256] = "", rc_url[256] = "";
  platform_get_frimware_url(url, sizeof url, rc_url, sizeof rc_url);
  values.push_back({"firmware_url", url[0] != '\0', url});
  values.push_back({"firmware_rc_url", rc_url[0] != '\0', rc_url});
  char mac[32] = "";
  const bool has_mac = platform_get_wan_mac(mac, sizeof mac) == 0;
  values.push_back({"wan_mac", has_mac, has_mac ? mac : ""});
  values.push_back({"ovpn_default_cipher", true, platform_get_ovpn_default_cipher()});
  values.push_back(flag("dual_firmware", platform_support_dual_firmware()));
  values.push_back(flag("partition_layout", platform_is_partition_layout()));
  values.push_back(flag("mesh_subnet_upgrade", platform_support_mesh_subnet_upgrade()));
  values.push_back(flag("tethering", platform_support_tethering()));
  values.push_back(flag("mt_series", platform_is_mt_series()));
  values.push_back(flag("describe_interface", use_device_describe_interface()));
  return values;
}

int cmd_cable(int argc, char **argv) {
  if (argc != 2) return usage_error("cable", "needs wan, secondwan or usbwan");
  const std::string_view which = argv[1];
  int up;
  if (which == "wan") up = platform_check_wan_cable();
  else if (which == "secondwan") up = platform_check_secondwan_cable();
  else if (which == "usbwan") up = platform_check_usbwan_cable();
  else return usage_error("cable", "needs wan, secondwan or usbwan");
  std::printf("%s: %s\n", argv[1], up ? "link up" : "no link");
  return up ? kOk : kNo;
}

int cmd_port(int argc, char **argv) {
  if (argc != 2) return usage_error("port", "needs a ROLE (e.g. wan, secondwan, usbwan)");
  char type[32] = "", switch_name[32] = "", port[32] = "";
  if (platform_get_actual_port_by_role(argv[1], type, sizeof type, switch_name, sizeof switch_name, port,
                                       sizeof port) != 0) {
    std::fprintf(stderr, "tqutil port: no port plays the role %s\n", argv[1]);
    return kNo;
  }
  std::printf("type %s\nswitch %s\nport %s\n", type, switch_name[0] ? switch_name : "-", port);
  return kOk;
}

int cmd_network(int argc, char **argv) {
  if (argc != 2) return usage_error("network", "needs reload or restart");
  const std::string_view what = argv[1];
  int rc;
  if (what == "reload") rc = platform_network_reload();
  else if (what == "restart") rc = platform_network_restart();
  else return usage_error("network", "needs reload or restart");
  if (rc != 0) {
    std::fprintf(stderr, "tqutil network: %s failed (%d)\n", argv[1], rc);
    return kNo;
  }
  std::printf("network %s: done\n", argv[1]);
  return kOk;
}

int cmd_usb_power_cycle(int argc, char **argv) {
  unsigned seconds = 0;
  if (argc != 2 || !parse_seconds(argv[1], seconds)) return usage_error("usb-power-cycle", "needs SECONDS (0-3600)");
  std::printf("switching USB power off, waiting up to %u s before switching it on...\n", seconds);
  std::fflush(stdout);
  if (platform_downup_usb_power(0, seconds) != 0) {
    std::fprintf(stderr, "tqutil usb-power-cycle: this board cannot power-cycle its USB port\n");
    return kNo;
  }
  std::printf("USB power cycled\n");
  return kOk;
}

int cmd_switch_reset(int argc, char **) {
  if (argc != 1) return usage_error("switch-reset", "takes no arguments");
  if (platform_reset_ethernet_switch() != 0) {
    std::fprintf(stderr, "tqutil switch-reset: a reset command failed\n");
    return kNo;
  }
  std::printf("Ethernet switch reset (or none needed on this model)\n");
  return kOk;
}

}  // namespace tqutil
