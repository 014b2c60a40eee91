// The board's hardware facts. Each is an override in board_special's "hardware" section, a node
// the firmware writes, or both; getters and predicates read them all through read_hw_key
// (device/hardware.h), so one file gives one answer whichever of them asks.
#pragma once

#include <string_view>

#include "board/inline_text.h"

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
  InlineText<20> node;  // under /proc/tq-hw-info/, or a whole firmware path when it starts with '/'
  HwKind kind;
};

// Where the firmware writes most nodes.
inline constexpr char kHwInfoFolder[] = "/proc/tq-hw-info/";

// A plain array: g++ 12 places a deduced std::array of these in writable data.
inline constexpr HwKey kHardwareKeys[] = {
    HwKey{"model", HwOverride::kByName, "model", HwKind::kText},
    HwKey{"device_mac", HwOverride::kByName, "device_mac", HwKind::kText},
    HwKey{"device_sn", HwOverride::kByName, "device_sn", HwKind::kText},
    HwKey{"device_sn_bak", HwOverride::kByName, "device_sn_bak", HwKind::kText},
    HwKey{"device_ddns", HwOverride::kByName, "device_ddns", HwKind::kText},
    HwKey{"country_code", HwOverride::kByName, "country_code", HwKind::kText},
    HwKey{"device_submodel", HwOverride::kByName, "device_submodel", HwKind::kText},
    HwKey{"wan", HwOverride::kByName, "wan", HwKind::kText},
    HwKey{"lan", HwOverride::kByName, "lan", HwKind::kText},
    HwKey{"usb_port", HwOverride::kByName, "usb-port", HwKind::kText},
    HwKey{"radio", HwOverride::kByName, "radio", HwKind::kText},
    HwKey{"reset_button", HwOverride::kByName, "reset-button", HwKind::kText},
    HwKey{"microsd", HwOverride::kByName, "microsd", HwKind::kText},
    HwKey{"sim", HwOverride::kByName, "sim", HwKind::kText},
    HwKey{"build_in_modem", HwOverride::kByName, "build-in-modem", HwKind::kText},
    HwKey{"switch_button", HwOverride::kByName, "switch-button", HwKind::kText},
    HwKey{"flash_size", HwOverride::kByName, "flash_size", HwKind::kText},
    HwKey{"temperature", HwOverride::kByName, "temperature", HwKind::kText},
    HwKey{"usb_reset", HwOverride::kByName, "usb-reset", HwKind::kText},
    HwKey{"usb_otg", HwOverride::kNone, "usb-otg", HwKind::kText},
    HwKey{"tqversion", HwOverride::kByName, "/etc/tqversion", HwKind::kText},
    HwKey{"version_date", HwOverride::kByName, "/etc/version.date", HwKind::kText},
    HwKey{"nand", HwOverride::kByName, "nand", HwKind::kPresence},
    HwKey{"mcu", HwOverride::kByName, "mcu", HwKind::kPresence},
    HwKey{"fan", HwOverride::kByName, "fan", HwKind::kPresence},
    HwKey{"nowds", HwOverride::kByName, "nowds", HwKind::kPresence},
    HwKey{"noled", HwOverride::kByName, "noled", HwKind::kPresence},
    HwKey{"screen", HwOverride::kNone, "screen", HwKind::kPresence},
    HwKey{"lcd_sched", HwOverride::kNone, "lcd_sched", HwKind::kPresence},
    HwKey{"secondwan_vlan_port", HwOverride::kNone, "secondwan_vlan_port", HwKind::kPresence},
    HwKey{"modem_reset", HwOverride::kByName, "modem-reset", HwKind::kNumber},
};

// The key called `name`; a name not in the table does not compile.
consteval const HwKey &hw_key(std::string_view name) {
  for (const HwKey &key : kHardwareKeys)
    if (key.name.view() == name) return key;
  throw "no hardware key of that name";
}

}  // namespace tq
