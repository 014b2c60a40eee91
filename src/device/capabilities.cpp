/*
 * Answers C callers' questions about which parts a board has. Most answers come from a board
 * override if there is one, and otherwise from whether a node exists under /proc/tq-hw-info. The
 * modem reset query returns a number instead of yes or no, and the two SIM queries search the
 * output of a shell command.
 */
#include <tq-utils.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "device/decimal.h"
#include "device/hardware.h"
#include "sys/sys_file.h"
#include "sys/sys_path.h"

namespace {

int node_exists(const char *node) { return access(tq::SysPath(node), F_OK) == 0 ? 1 : 0; }

// Any non-empty override means yes, "0" included: boards set these to announce the part.
int has_part(const char *override_name, const char *node) {
  char value[48] = {};
  if (read_board_override(override_name, value, sizeof value) == 0) return 1;
  return node_exists(node);
}

}  // namespace

// Each use defines one C function. The override name and the node are passed separately because
// their spelling can differ, as in switch_button and switch-button.
#define TQ_FLAG_PREDICATE(function, override_name, node) \
  extern "C" int function(void) noexcept { return has_part(override_name, node); }

TQ_FLAG_PREDICATE(device_has_usb, "usb_port", "/proc/tq-hw-info/usb-port")
TQ_FLAG_PREDICATE(device_has_nand, "nand", "/proc/tq-hw-info/nand")
TQ_FLAG_PREDICATE(device_has_mcu, "mcu", "/proc/tq-hw-info/mcu")
TQ_FLAG_PREDICATE(device_has_fan, "fan", "/proc/tq-hw-info/fan")
TQ_FLAG_PREDICATE(device_has_nowds, "nowds", "/proc/tq-hw-info/nowds")
TQ_FLAG_PREDICATE(device_noled, "noled", "/proc/tq-hw-info/noled")
TQ_FLAG_PREDICATE(device_has_temperature, "temperature", "/proc/tq-hw-info/temperature")
TQ_FLAG_PREDICATE(device_has_switch_button, "switch_button", "/proc/tq-hw-info/switch-button")
TQ_FLAG_PREDICATE(device_has_buildin_modem, "build_in_modem", "/proc/tq-hw-info/build-in-modem")
TQ_FLAG_PREDICATE(device_has_usb_reset, "usb_reset", "/proc/tq-hw-info/usb-reset")

extern "C" int device_has_screen(void) noexcept { return node_exists("/proc/tq-hw-info/screen"); }

// The node alone decides here; no board override is consulted.
extern "C" int device_lcd_sched(void) noexcept { return node_exists("/proc/tq-hw-info/lcd_sched"); }

// Returns the override's number if set, else the node's. Without a usable node the result is 2; an
// unreadable line or text without a leading number gives 0.
extern "C" int device_has_modem_reset(void) noexcept {
  char value[48] = {};
  if (read_board_override("modem_reset", value, sizeof value) == 0) return tq::decimal_value(value);
  const tq::SysPath node("/proc/tq-hw-info/modem-reset");
  // Anything but a regular file there is no node at all.
  if (!tq::sys_file_usable(node)) return 2;
  if (tq::read_sys_line(node, value, 32) != 0) return 0;
  strip_trailing_newline(value);
  return tq::decimal_value(value);
}

// Any entry whose name contains simonet is enough; a failed listing counts as no.
extern "C" int device_has_simo(void) noexcept {
  const tq::SysPath net("/sys/class/net");
  if (!net.ok()) return 0;
  char command[8 + sizeof(tq::SysPath)] = {};
  std::snprintf(command, sizeof command, "ls %s", net.c_str());
  char listing[1024] = {};
  if (getShellCommandReturn(command, listing, sizeof listing) != 0) return 0;
  return std::strstr(listing, "simonet") != nullptr ? 1 : 0;
}

// Can block for up to 8 seconds, curl's time limit. The 89 may stand anywhere in the reply, but
// the exclusion looks only at its start: 89033023 followed by anything gives 0, while 8986 gives
// 1.
extern "C" int device_has_esim(void) noexcept {
  char reply[1024] = {};
  if (getShellCommandReturn("curl -m 8 -s -X POST -H \"Content-Type: application/json\" "
                            "-d '{\"method\": \"prod\"}' http://127.0.0.1:3456/sdk/v1",
                            reply, sizeof reply) != 0)
    return 0;
  if (std::strstr(reply, "89") == nullptr) return 0;
  return std::strncmp(reply, "89033023", 8) == 0 ? 0 : 1;
}
