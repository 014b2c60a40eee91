#include <tq-utils.h>

#include "board/catalogue.h"
#include "platform/run_tool.h"
#include "sys/sys_path.h"

namespace {

int bus_reload() { return tq_ubus_call("network", "reload", 10, nullptr); }

int run_network_script(const char *action) {
  const tq::SysPath script("/etc/init.d/network");
  // An unmapped path gives -1 without starting anything.
  return script.ok() ? tq::run_tool(script.c_str(), action) : -1;
}

}  // namespace

extern "C" int platform_network_restart(void) noexcept {
  if (tq::board::exact_facts(tq_get_model()).network.restart == tq::board::Restart::kBus) return bus_reload();
  return run_network_script("restart");
}

extern "C" int platform_network_reload(void) noexcept {
  switch (tq::board::exact_facts(tq_get_model()).network.reload) {
    case tq::board::Reload::kBus:
      return bus_reload();
    case tq::board::Reload::kScript:
      return run_network_script("reload");
    case tq::board::Reload::kAsRestart:
      break;
  }
  return platform_network_restart();
}
