// The board's hardware facts. Each is an override in board_special's "hardware" section, a node
// the firmware writes, or both; getters and predicates read them all through read_hw_key, so one
// file gives one answer whichever of them asks.
#pragma once

#include <array>
#include <string_view>

namespace tq {

enum class HwKind {
  kText,      // a line: a getter's value, and a part the board has whenever there is one
  kPresence,  // only whether the board has the part
  kNumber,    // a decimal
};

struct HwKey {
  std::string_view name;
  const char *override_name;  // nullptr: the store is never asked
  const char *node;           // a firmware path, mapped under the system root
  HwKind kind;
};

inline constexpr std::array kHardwareKeys = {
    HwKey{"model", "model", "/proc/tq-hw-info/model", HwKind::kText},
    HwKey{"device_mac", "device_mac", "/proc/tq-hw-info/device_mac", HwKind::kText},
    HwKey{"device_sn", "device_sn", "/proc/tq-hw-info/device_sn", HwKind::kText},
    HwKey{"device_sn_bak", "device_sn_bak", "/proc/tq-hw-info/device_sn_bak", HwKind::kText},
    HwKey{"device_ddns", "device_ddns", "/proc/tq-hw-info/device_ddns", HwKind::kText},
    HwKey{"country_code", "country_code", "/proc/tq-hw-info/country_code", HwKind::kText},
    HwKey{"device_submodel", "device_submodel", "/proc/tq-hw-info/device_submodel", HwKind::kText},
    HwKey{"wan", "wan", "/proc/tq-hw-info/wan", HwKind::kText},
    HwKey{"lan", "lan", "/proc/tq-hw-info/lan", HwKind::kText},
    HwKey{"usb_port", "usb_port", "/proc/tq-hw-info/usb-port", HwKind::kText},
    HwKey{"radio", "radio", "/proc/tq-hw-info/radio", HwKind::kText},
    HwKey{"reset_button", "reset_button", "/proc/tq-hw-info/reset-button", HwKind::kText},
    HwKey{"microsd", "microsd", "/proc/tq-hw-info/microsd", HwKind::kText},
    HwKey{"sim", "sim", "/proc/tq-hw-info/sim", HwKind::kText},
    HwKey{"build_in_modem", "build_in_modem", "/proc/tq-hw-info/build-in-modem", HwKind::kText},
    HwKey{"switch_button", "switch_button", "/proc/tq-hw-info/switch-button", HwKind::kText},
    HwKey{"flash_size", "flash_size", "/proc/tq-hw-info/flash_size", HwKind::kText},
    HwKey{"temperature", "temperature", "/proc/tq-hw-info/temperature", HwKind::kText},
    HwKey{"usb_reset", "usb_reset", "/proc/tq-hw-info/usb-reset", HwKind::kText},
    HwKey{"usb_otg", nullptr, "/proc/tq-hw-info/usb-otg", HwKind::kText},
    HwKey{"tqversion", "tqversion", "/etc/tqversion", HwKind::kText},
    HwKey{"version_date", "version_date", "/etc/version.date", HwKind::kText},
    HwKey{"nand", "nand", "/proc/tq-hw-info/nand", HwKind::kPresence},
    HwKey{"mcu", "mcu", "/proc/tq-hw-info/mcu", HwKind::kPresence},
    HwKey{"fan", "fan", "/proc/tq-hw-info/fan", HwKind::kPresence},
    HwKey{"nowds", "nowds", "/proc/tq-hw-info/nowds", HwKind::kPresence},
    HwKey{"noled", "noled", "/proc/tq-hw-info/noled", HwKind::kPresence},
    HwKey{"screen", nullptr, "/proc/tq-hw-info/screen", HwKind::kPresence},
    HwKey{"lcd_sched", nullptr, "/proc/tq-hw-info/lcd_sched", HwKind::kPresence},
    HwKey{"secondwan_vlan_port", nullptr, "/proc/tq-hw-info/secondwan_vlan_port", HwKind::kPresence},
    HwKey{"modem_reset", "modem_reset", "/proc/tq-hw-info/modem-reset", HwKind::kNumber},
};

// The key called `name`; a name not in the table does not compile.
consteval const HwKey &hw_key(std::string_view name) {
  for (const HwKey &key : kHardwareKeys)
    if (key.name == name) return key;
  throw "no hardware key of that name";
}

// Where a read looks: a few callers want what the firmware wrote, whatever the board overrides.
enum class HwSource { kOverrideThenNode, kNodeOnly };

// The key's override when set and not empty, else the first line of its node (a regular file once
// links are followed; nothing else there is opened) without its line feed: 0, or -1 when neither
// is there. An empty node is a value, "".
int read_hw_key(const HwKey &key, char *buf, int size, HwSource source = HwSource::kOverrideThenNode) noexcept;

// Whether the board has the part: any override value, "0" included, or the node as above.
bool has_hw_key(const HwKey &key) noexcept;

}  // namespace tq
