/*
 * Restarts or reloads the network, either by a call on the system bus or by running the init
 * script, depending on the model. Restart has one list and otherwise runs the script; reload has a
 * list for each way and otherwise falls back to restart.
 */
#include <tq-utils.h>

#include <array>
#include <string_view>

#include "device/model_table.h"
#include "platform/run_tool.h"
#include "sys/sys_path.h"

namespace {

int bus_reload() { return tq_ubus_call("network", "reload", 10, nullptr); }

int run_network_script(const char *action) {
  const tq::SysPath script("/etc/init.d/network");
  // An unmapped path gives -1 without starting anything.
  return script.ok() ? tq::run_tool(script.c_str(), action) : -1;
}

// Models whose restart is a bus reload.
constexpr std::array<std::string_view, 40> kRestartOverBus = {
    "zd23", "zd24", "ty11", "dn36", "dn37",   "zd21", "wz72", "fu26", "zd22", "jq62", "dn35", "dn32", "ty12", "pk86-v2",
    "pk81", "hw31", "hw32", "qr11", "pk84",   "pk82", "kj41", "fu21", "qr12", "fu24", "fu23", "dn34", "dn38", "pk90",
    "vy54", "kj43", "dn33", "vy53", "dn37v2", "vy57", "jq61", "vy56", "pk89", "vy51", "vy52", "wz71",
};

// Models whose reload is a bus reload, and those whose reload runs the init script.
constexpr std::array<std::string_view, 35> kReloadOverBus = {
    "zd23", "zd24",    "ty11", "dn36", "dn37", "zd21", "wz72",   "fu26", "zd22", "jq62", "dn35", "dn32",
    "ty12", "pk86-v2", "pk81", "hw31", "hw32", "qr11", "fu22",   "pk84", "pk82", "kj41", "fu21", "qr12",
    "pk90", "dn34",    "dn38", "vy54", "kj43", "dn33", "dn37v2", "jq61", "pk88", "vy51", "wz71",
};
// Shares no model with the list above, so the order of the two tests does not matter. vy57 shows
// that the operations differ: its reload runs the script, its restart goes over the bus.
constexpr std::array<std::string_view, 6> kReloadByScript = {"vy57", "vy53", "vy56", "pk89", "fu24", "vy52"};

}  // namespace

extern "C" int platform_network_restart(void) noexcept {
  if (tq::model_in(kRestartOverBus, tq_get_model())) return bus_reload();
  return run_network_script("restart");
}

extern "C" int platform_network_reload(void) noexcept {
  const char *model = tq_get_model();
  if (tq::model_in(kReloadOverBus, model)) return bus_reload();
  if (tq::model_in(kReloadByScript, model)) return run_network_script("reload");
  // fu23 ends up here and still gets a bus reload, through the restart list; a model in no list
  // gets a full script restart.
  return platform_network_restart();
}
