#include <tq-utils.h>

#include <cstdio>
#include <cstring>

#include "device/decimal.h"
#include "device/hardware.h"
#include "exec/tool_output.h"
#include "sys/sys_path.h"

#define TQ_FLAG_PREDICATE(function, key_name)                                            \
  extern "C" int function(void) noexcept {                                               \
    constexpr const tq::HwKey &key = tq::hw_key(key_name);                               \
    static_assert(key.kind != tq::HwKind::kNumber, key_name " is a number, not a part"); \
    return tq::has_hw_key(key) ? 1 : 0;                                                  \
  }

TQ_FLAG_PREDICATE(device_has_usb, "usb_port")
TQ_FLAG_PREDICATE(device_has_nand, "nand")
TQ_FLAG_PREDICATE(device_has_mcu, "mcu")
TQ_FLAG_PREDICATE(device_has_fan, "fan")
TQ_FLAG_PREDICATE(device_has_nowds, "nowds")
TQ_FLAG_PREDICATE(device_noled, "noled")
TQ_FLAG_PREDICATE(device_has_temperature, "temperature")
TQ_FLAG_PREDICATE(device_has_switch_button, "switch_button")
TQ_FLAG_PREDICATE(device_has_buildin_modem, "build_in_modem")
TQ_FLAG_PREDICATE(device_has_usb_reset, "usb_reset")
TQ_FLAG_PREDICATE(device_has_screen, "screen")
TQ_FLAG_PREDICATE(device_lcd_sched, "lcd_sched")

extern "C" int device_has_modem_reset(void) noexcept {
  char value[32] = {};
  // 2: neither override nor node, which is not the same as a node saying 0.
  if (tq::read_hw_key(tq::hw_key("modem_reset"), value, sizeof value) != 0) return 2;
  return tq::decimal_value(value);
}

extern "C" int device_has_simo(void) noexcept {
  const tq::SysPath net("/sys/class/net");
  if (!net.ok()) return 0;
  char command[8 + sizeof(tq::SysPath)] = {};
  std::snprintf(command, sizeof command, "ls %s", net.c_str());
  char listing[1024] = {};
  if (tq::exec::tool_output(command, listing, sizeof listing) != 0) return 0;
  return std::strstr(listing, "simonet") != nullptr ? 1 : 0;
}

extern "C" int device_has_esim(void) noexcept {
  char reply[1024] = {};
  if (tq::exec::tool_output("curl -m 8 -s -X POST -H \"Content-Type: application/json\" "
                            "-d '{\"method\": \"prod\"}' http://127.0.0.1:3456/sdk/v1",
                            reply, sizeof reply) != 0)
    return 0;
  if (std::strstr(reply, "89") == nullptr) return 0;
  return std::strncmp(reply, "89033023", 8) == 0 ? 0 : 1;
}
