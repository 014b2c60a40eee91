// Per-model answers and actions.
#include <tq-utils.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "board/catalogue.h"
#include "bus_status.h"
#include "commands.h"
#include "values.h"

namespace tqutil {

namespace {

Value flash_size_kib() { return Value::count(platform_get_flash_size()); }

Value firmware_max_size() {
  const int64_t size = platform_get_firmware_max_size();
  return size > 0 ? Value::count(size) : Value::absent();
}

template <bool RcChannel>
Value firmware_url() {
  char url[256] = "", rc_url[256] = "";
  platform_get_frimware_url(url, sizeof url, rc_url, sizeof rc_url);
  const char *chosen = RcChannel ? rc_url : url;
  return chosen[0] != '\0' ? Value::of(chosen) : Value::absent();
}

Value wan_mac() {
  char mac[32] = "";
  return platform_get_wan_mac(mac, sizeof mac) == 0 ? Value::of(mac) : Value::absent();
}

Value ovpn_default_cipher() {
  const char *cipher = platform_get_ovpn_default_cipher();
  return cipher != nullptr ? Value::of(cipher) : Value::absent();
}

constexpr NamedValue kPlatform[] = {
    {"flash_size_kib", flash_size_kib},
    {"firmware_max_size", firmware_max_size},
    {"firmware_url", firmware_url<false>},
    {"firmware_rc_url", firmware_url<true>},
    {"wan_mac", wan_mac},
    {"ovpn_default_cipher", ovpn_default_cipher},
    {"dual_firmware", flag_of<platform_support_dual_firmware>},
    {"partition_layout", flag_of<platform_is_partition_layout>},
    {"mesh_subnet_upgrade", flag_of<platform_support_mesh_subnet_upgrade>},
    {"tethering", flag_of<platform_support_tethering>},
    {"mt_series", flag_of<platform_is_mt_series>},
    {"describe_interface", flag_of<use_device_describe_interface>},
};

}  // namespace

std::span<const NamedValue> platform_values() { return kPlatform; }

bool cable_named(std::string_view name, tq::WanCable &which) {
  if (name == "wan")
    which = tq::WanCable::kWan;
  else if (name == "secondwan")
    which = tq::WanCable::kSecondWan;
  else if (name == "usbwan")
    which = tq::WanCable::kUsbWan;
  else
    return false;
  return true;
}

int cmd_cable(int argc, char **argv) {
  tq::WanCable which;
  if (argc != 2 || !cable_named(argv[1], which)) return usage_error("cable", "needs wan, secondwan or usbwan");
  if (!board_present("cable")) return no_answer(absent_fields({argv[1]}), kNo);
  const tq::CableLink state = tq::cable_link(which);
  if (state.link < 0) {
    // The check would read "no link" where the program that reads the link is not installed.
    if (mode().json)
      print_json(to_json(Fields{{argv[1], Value::absent()}, {"missing", Value::of(state.missing)}}));
    else
      std::printf("%s: cannot tell: %s is not on PATH\n", argv[1], state.missing);
    return kCannotTell;
  }
  if (mode().json)
    print_json(to_json(Fields{{argv[1], Value::flag(state.link != 0)}}));
  else
    std::printf("%s: %s\n", argv[1], state.link ? "link up" : "no link");
  return state.link ? kOk : kNo;
}

int cmd_port(int argc, char **argv) {
  if (argc != 2) return usage_error("port", "needs a ROLE (e.g. wan, secondwan, usbwan)");
  char type[32] = "", switch_name[32] = "", port[32] = "";
  if (platform_get_actual_port_by_role(argv[1], type, sizeof type, switch_name, sizeof switch_name, port,
                                       sizeof port) != 0) {
    complain("tqutil port: no port plays the role %s", argv[1]);
    return no_answer(absent_fields({"type", "switch", "port"}), kNo);
  }
  return answer({{"type", Value::of(type)},
                 {"switch", switch_name[0] ? Value::of(switch_name) : Value::absent()},
                 {"port", Value::of(port)}});
}

int cmd_network(int argc, char **argv) {
  if (argc != 2) return usage_error("network", "needs reload or restart");
  const std::string_view what = argv[1];
  int rc;
  if (what == "reload")
    rc = platform_network_reload();
  else if (what == "restart")
    rc = platform_network_restart();
  else
    return usage_error("network", "needs reload or restart");
  if (rc != 0) {
    // -1: no bus answered with a network object, or the model's init script failed.
    complain("tqutil network: %s failed: %s", argv[1],
             rc == -1 ? "no bus with a network object answered, or /etc/init.d/network failed" : bus_status_text(rc));
    return kNo;
  }
  std::printf("network %s: done\n", argv[1]);
  return kOk;
}

int cmd_switch_reset(int argc, char **) {
  if (argc != 1) return usage_error("switch-reset", "takes no arguments");
  const char *model = tq_get_model();
  const tq::board::SwitchReset how = tq::board::exact_facts(model).switch_reset;
  const char *name = model != nullptr && model[0] != '\0' ? model : "unknown";
  if (how == tq::board::SwitchReset::kNone) {
    std::printf("no switch reset on this model (%s): nothing done\n", name);
    return kOk;
  }
  const bool swconfig = how == tq::board::SwitchReset::kSwconfig;
  if (platform_reset_ethernet_switch() != 0) {
    complain("tqutil switch-reset: %s failed", swconfig ? "swconfig dev switch0 set reset" : "ssdk_sh debug phy set");
    return kNo;
  }
  std::printf("Ethernet switch reset: %s\n",
              swconfig ? "swconfig dev switch0 set reset" : "PHYs 2-4 powered down and up through ssdk_sh");
  return kOk;
}

}  // namespace tqutil
