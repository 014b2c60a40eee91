/*
 * Power-cycles a USB or cellular modem and resets the Ethernet switch. The power cycle writes one
 * level to a GPIO line, waits, and writes the other; the line comes from the hardware description
 * if there is one, else from a table by model. Some models with the modem on PCI have it removed
 * and rescanned instead. The switch reset uses no GPIO: it runs swconfig or a series of PHY
 * register writes, and the model decides which.
 */
#include <sys/stat.h>
#include <tq-utils.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "device/model_table.h"
#include "platform/run_tool.h"
#include "sys/sys_path.h"

namespace {

void sleep_for(time_t seconds, long nanoseconds) {
  timespec left{seconds, nanoseconds};
  // An interrupted sleep stores the remaining time in left, so the next round waits only for the
  // rest. Any other error ends the wait.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void pause_seconds(unsigned int seconds) {
  if (seconds != 0) sleep_for(static_cast<time_t>(seconds), 0);
}

// Runs "echo <value> <redirect><path>" with the path mapped under the system root. Room for the
// root on top of the firmware's 128-byte command.
void echo_into(const char *value, const char *redirect, const tq::SysPath &path) {
  if (!path.ok()) return;
  char command[128 + sizeof(tq::SysPath)] = {};
  // The blank after the value is needed: in "echo 1>path" the shell would take 1 as a descriptor
  // number and write an empty line.
  std::snprintf(command, sizeof command, "echo %s %s%s", value, redirect, path.c_str());
  (void)!std::system(command);
}

void write_gpio_description(const char *gpio, const char *value) {
  echo_into(value, "> ", tq::SysPath::format("/sys/class/gpio/%s/value", gpio));
}

void write_gpio_line(const char *gpio, const char *value) {
  echo_into(value, ">", tq::SysPath::format("/sys/class/gpio/%s/value", gpio));
}

bool exists(const char *path) {
  const tq::SysPath p(path);
  struct stat st;
  // A path that cannot be mapped counts as absent and is not passed to stat.
  return p.ok() && stat(p, &st) == 0;
}

enum class Pause { kCaller, kShortReset };  // the short reset ignores the caller's pause

struct PowerRow {
  std::string_view model;
  const char *gpio;
  const char *off;  // written first
  const char *on;   // written after the pause
  Pause pause;
  bool pci_modem;  // with the modem on PCI, remove and rescan it instead
};

constexpr PowerRow usb_power(std::string_view model, bool pci_modem = false) {
  return {model, "usb_power", "0", "1", Pause::kCaller, pci_modem};
}

constexpr std::array kPowerCycle = {
    PowerRow{"dn37", "lte_power", "0", "1", Pause::kCaller, false},
    PowerRow{"jq62", "lte_power", "0", "1", Pause::kCaller, false},
    PowerRow{"dn35", "gpio0", "1", "0", Pause::kCaller, false},
    PowerRow{"dn33", "cellular_reset", "1", "0", Pause::kShortReset, false},
    PowerRow{"dn37v2", "lte_reset", "1", "0", Pause::kShortReset, false},
    usb_power("hw31"),
    usb_power("hw32"),
    PowerRow{"dn36", "pci_power", "0", "1", Pause::kCaller, false},
    usb_power("qr11"),
    usb_power("pk90"),
    usb_power("pk84"),
    usb_power("pk82"),
    usb_power("dn34", true),
    usb_power("dn38", true),
};

// The hardware description "<gpio>,<digit>": the digit is the level at which the line is on.
int cycle_described_line(const char *description, unsigned int pause) {
  char gpio[63] = {}, level[3] = {};
  // Both fields must be present. The accepted characters keep shell syntax out of the command
  // built from the name, and the widths leave room for the terminators.
  if (std::sscanf(description, "%62[/0-9a-z_],%2[0-9]", gpio, level) != 2) return -1;
  const char *first, *second;
  // Only the first digit counts. "usb_power,1" writes 0, pauses and writes 1; "usb_power,0" does
  // the reverse. A digit from 2 to 9 gives -1 before anything is written.
  if (level[0] == '1') {
    first = "0";
    second = "1";
  } else if (level[0] == '0') {
    first = "1";
    second = "0";
  } else {
    return -1;
  }
  write_gpio_description(gpio, first);
  pause_seconds(pause);
  write_gpio_description(gpio, second);
  return 0;
}

}  // namespace

extern "C" int platform_downup_usb_power(int /*unused*/, unsigned int pause) noexcept {
  char description[64] = {};
  // The description has the last word: if it is malformed the result is -1, and the model table is
  // not tried.
  if (get_device_usb_reset(description, sizeof description) == 0) return cycle_described_line(description, pause);

  const PowerRow *row = tq::find_model_row(kPowerCycle, tq_get_model());
  if (row == nullptr) return -1;
  // Either device node is enough to show that the modem is on PCI; with neither, the row's GPIO
  // line is used.
  if (row->pci_modem && (exists("/dev/mhi_BHI") || exists("/dev/mhi_DUN"))) {
    echo_into("1", "> ", tq::SysPath("/sys/bus/pci/devices/0001:01:00.0/remove"));
    pause_seconds(pause);
    // The rescan goes through another device, because the removed one's own directory in sysfs is
    // gone.
    echo_into("1", "> ", tq::SysPath("/sys/bus/pci/devices/0001:00:00.0/rescan"));
    return 0;
  }
  write_gpio_line(row->gpio, row->off);
  // The short reset lasts 0.4 seconds, even when the caller asks for a pause of 0.
  if (row->pause == Pause::kShortReset)
    sleep_for(0, 400000000L);
  else
    pause_seconds(pause);
  write_gpio_line(row->gpio, row->on);
  return 0;
}

namespace {

// Switches reset through swconfig, and those whose PHYs 2 to 4 are powered down and up again.
constexpr std::array<std::string_view, 15> kSwconfigReset = {
    "zd23", "zd24", "dn36", "dn37", "zd21",    "wz72", "fu26", "zd22",
    "jq62", "dn35", "dn32", "ty12", "pk86-v2", "fu22", "pk89",
};
constexpr std::array<std::string_view, 4> kPhyReset = {"kj41", "fu21", "qr12", "kj42"};

// One register write for one PHY. Of the values below, 0x840 contains the power-down bit 0x800;
// 0x1240 drops it and sets 0x1000 and 0x200, which enable and restart negotiation.
struct PhyWrite {
  const char *phy, *value;
};
// Basic control register: power down, then auto-negotiation enabled and restarted.
constexpr std::array<PhyWrite, 6> kPhySequence = {{
    {"2", "0x840"},
    {"3", "0x840"},
    {"4", "0x840"},
    {"2", "0x1240"},
    {"3", "0x1240"},
    {"4", "0x1240"},
}};

}  // namespace

extern "C" int platform_reset_ethernet_switch(void) noexcept {
  const char *model = tq_get_model();
  if (tq::model_in(kSwconfigReset, model)) return tq::run_tool("swconfig", "dev", "switch0", "set", "reset");
  if (tq::model_in(kPhyReset, model)) {
    // The order of the sequence counts: all three PHYs go down before the first comes up. The
    // first write that fails ends it with -1, and the remaining writes are not made.
    for (const PhyWrite &w : kPhySequence)
      if (tq::run_tool("ssdk_sh", "debug", "phy", "set", w.phy, "0", w.value) != 0) return -1;
  }
  // A model in neither list also gets 0, with nothing done.
  return 0;
}
