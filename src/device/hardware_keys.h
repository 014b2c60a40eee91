// The board's hardware facts. Each is an override in board_special's "hardware" section, a node
// the firmware writes, or both; getters and predicates read them all through read_hw_key
// (device/hardware.h), so one file gives one answer whichever of them asks.
#pragma once

#include <string_view>

#include "foundation/inline_text.h"

namespace tq {

enum class HwKind : unsigned char {
  kText,      // a line: a getter's value, and a part the board has whenever there is one
  kPresence,  // only whether the board has the part
  kNumber,    // a decimal
};

// kNone: the store is never asked; kByName: the override is the option named as the key.
enum class HwOverride : bool { kNone, kByName };

struct HwKey {
  InlineText<20> name;
  HwOverride override_option;
  InlineText<40> node;  // a firmware path, mapped under the system root
  HwKind kind;
};

// A plain array: g++ 12 places a deduced std::array of these in writable data.
inline constexpr HwKey kHardwareKeys[] = {
    HwKey{"model", HwOverride::kByName, "/proc/tq-hw-info/model", HwKind::kText},
    HwKey{"device_mac", HwOverride::kByName, "/proc/tq-hw-info/device_mac", HwKind::kText},
    HwKey{"device_sn", HwOverride::kByName, "/proc/tq-hw-info/device_sn", HwKind::kText},
    HwKey{"device_sn_bak", HwOverride::kByName, "/proc/tq-hw-info/device_sn_bak", HwKind::kText},
    HwKey{"device_ddns", HwOverride::kByName, "/proc/tq-hw-info/device_ddns", HwKind::kText},
    HwKey{"country_code", HwOverride::kByName, "/proc/tq-hw-info/country_code", HwKind::kText},
    HwKey{"device_submodel", HwOverride::kByName, "/proc/tq-hw-info/device_submodel", HwKind::kText},
    HwKey{"wan", HwOverride::kByName, "/proc/tq-hw-info/wan", HwKind::kText},
    HwKey{"lan", HwOverride::kByName, "/proc/tq-hw-info/lan", HwKind::kText},
    HwKey{"usb_port", HwOverride::kByName, "/proc/tq-hw-info/usb-port", HwKind::kText},
    HwKey{"radio", HwOverride::kByName, "/proc/tq-hw-info/radio", HwKind::kText},
    HwKey{"reset_button", HwOverride::kByName, "/proc/tq-hw-info/reset-button", HwKind::kText},
    HwKey{"microsd", HwOverride::kByName, "/proc/tq-hw-info/microsd", HwKind::kText},
    HwKey{"sim", HwOverride::kByName, "/proc/tq-hw-info/sim", HwKind::kText},
    HwKey{"build_in_modem", HwOverride::kByName, "/proc/tq-hw-info/build-in-modem", HwKind::kText},
    HwKey{"switch_button", HwOverride::kByName, "/proc/tq-hw-info/switch-button", HwKind::kText},
    HwKey{"flash_size", HwOverride::kByName, "/proc/tq-hw-info/flash_size", HwKind::kText},
    HwKey{"temperature", HwOverride::kByName, "/proc/tq-hw-info/temperature", HwKind::kText},
    HwKey{"usb_reset", HwOverride::kByName, "/proc/tq-hw-info/usb-reset", HwKind::kText},
    HwKey{"usb_otg", HwOverride::kNone, "/proc/tq-hw-info/usb-otg", HwKind::kText},
    HwKey{"tqversion", HwOverride::kByName, "/etc/tqversion", HwKind::kText},
    HwKey{"version_date", HwOverride::kByName, "/etc/version.date", HwKind::kText},
    HwKey{"nand", HwOverride::kByName, "/proc/tq-hw-info/nand", HwKind::kPresence},
    HwKey{"mcu", HwOverride::kByName, "/proc/tq-hw-info/mcu", HwKind::kPresence},
    HwKey{"fan", HwOverride::kByName, "/proc/tq-hw-info/fan", HwKind::kPresence},
    HwKey{"nowds", HwOverride::kByName, "/proc/tq-hw-info/nowds", HwKind::kPresence},
    HwKey{"noled", HwOverride::kByName, "/proc/tq-hw-info/noled", HwKind::kPresence},
    HwKey{"screen", HwOverride::kNone, "/proc/tq-hw-info/screen", HwKind::kPresence},
    HwKey{"lcd_sched", HwOverride::kNone, "/proc/tq-hw-info/lcd_sched", HwKind::kPresence},
    HwKey{"secondwan_vlan_port", HwOverride::kNone, "/proc/tq-hw-info/secondwan_vlan_port", HwKind::kPresence},
    HwKey{"modem_reset", HwOverride::kByName, "/proc/tq-hw-info/modem-reset", HwKind::kNumber},
};

// The key called `name`; a name not in the table does not compile.
consteval const HwKey &hw_key(std::string_view name) {
  for (const HwKey &key : kHardwareKeys)
    if (key.name.view() == name) return key;
  throw "no hardware key of that name";
}

}  // namespace tq
