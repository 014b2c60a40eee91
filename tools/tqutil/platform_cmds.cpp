// Per-model actions and answers: cable, port, network, switch-reset.
#include <tq-utils.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "commands.h"
#include "internal/program_interface.h"
#include "service/bus_status.h"

namespace tqutil {

int cmd_cable(int argc, char **argv) {
  tq_internal_cable which;
  // The count is tested first because cable_named reads argv[1]; `which` is used only once that
  // call has recognised the name.
  if (argc != 2 || !tq::service::cable_named(argv[1], which))
    return usage_error("cable", "needs wan, secondwan or usbwan");
  // The board is checked after the arguments, so a wrong cable name is a usage error even where
  // there is no board.
  if (!board_present("cable")) return no_answer(absent_fields({argv[1]}), kNo);
  const char *missing = nullptr;
  const int link = tq_internal_cable_link(which, &missing);
  if (link < 0) {
    // The check would read "no link" where the program that reads the link is not installed.
    if (mode().json)
      print_json(to_json(Fields{{argv[1], Value::absent()}, {"missing", Value::of(missing)}}));
    else
      std::printf("%s: cannot tell: %s is not on PATH\n", argv[1], missing);
    // Kept apart from kNo so that a script does not take a missing program for an unplugged cable.
    // The JSON says the same with a null value and the program's name under "missing".
    return kCannotTell;
  }
  if (mode().json)
    print_json(to_json(Fields{{argv[1], Value::flag(link != 0)}}));
  else
    std::printf("%s: %s\n", argv[1], link ? "link up" : "no link");
  return link ? kOk : kNo;
}

int cmd_port(int argc, char **argv) {
  if (argc != 2) return usage_error("port", "needs a ROLE (e.g. wan, secondwan, usbwan)");
  char type[32] = "", switch_name[32] = "", port[32] = "";
  if (platform_get_actual_port_by_role(argv[1], type, sizeof type, switch_name, sizeof switch_name, port,
                                       sizeof port) != 0) {
    complain("tqutil port: no port plays the role %s", argv[1]);
    return no_answer(absent_fields({"type", "switch", "port"}), kNo);
  }
  // A port need not belong to a switch: an empty switch name is reported as absent while type and
  // port are still given.
  return answer({{"type", Value::of(type)},
                 {"switch", switch_name[0] ? Value::of(switch_name) : Value::absent()},
                 {"port", Value::of(port)}});
}

int cmd_network(int argc, char **argv) {
  if (argc != 2) return usage_error("network", "needs reload or restart");
  const std::string_view what = argv[1];
  // Left unset because both accepted words assign it and any other word returns before it is read.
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
             rc == -1 ? "no bus with a network object answered, or /etc/init.d/network failed"
                      : tq::service::bus_status_text(rc));
    return kNo;
  }
  std::printf("network %s: done\n", argv[1]);
  return kOk;
}

int cmd_switch_reset(int argc, char **) {
  if (argc != 1) return usage_error("switch-reset", "takes no arguments");
  const char *model = tq_get_model();
  // The kind is asked before acting: 0 means this model needs no reset, 1 means swconfig, and any
  // other value is reported as the ssdk_sh way. It only picks the wording; the reset call below
  // takes no argument from it.
  const int how = tq_internal_switch_reset_kind();
  // The model may come back null or empty, and neither may reach the %s below.
  const char *name = model != nullptr && model[0] != '\0' ? model : "unknown";
  if (how == 0) {
    std::printf("no switch reset on this model (%s): nothing done\n", name);
    // Nothing to do counts as success, so a script can run this command on any model without
    // testing for it first.
    return kOk;
  }
  const bool swconfig = how == 1;
  if (platform_reset_ethernet_switch() != 0) {
    complain("tqutil switch-reset: %s failed", swconfig ? "swconfig dev switch0 set reset" : "ssdk_sh debug phy set");
    return kNo;
  }
  std::printf("Ethernet switch reset: %s\n",
              swconfig ? "swconfig dev switch0 set reset" : "PHYs 2-4 powered down and up through ssdk_sh");
  return kOk;
}

}  // namespace tqutil
