#include <tq-utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "commands.h"

namespace tqutil {

namespace {

constexpr Command kCommands[] = {
    {"info", "", "model and every hardware value of this board", cmd_info},
    {"get", "NAME", "one hardware value, plain (exit 1 when absent)", cmd_get},
    {"cable", "wan|secondwan|usbwan", "is the cable plugged in? (exit 1 when not)", cmd_cable},
    {"port", "ROLE", "the port that plays a role (type, switch, port)", cmd_port},
    {"network", "reload|restart", "reload or restart the network the way this model needs", cmd_network},
    {"usb-power-cycle", "SECONDS", "switch USB power off, wait, switch it on", cmd_usb_power_cycle},
    {"switch-reset", "", "reset the Ethernet switch where the model needs it", cmd_switch_reset},
    {"net", "status|public-ip|ip IF|gateway IF|ifstats IF|dns IF", "network status", cmd_net},
    {"check", "ip|mask|subnet|allowip|port VALUE...", "validate values (exit 1 when one is invalid)", cmd_check},
    {"screen", "[FILE|-]", "do JSON request parameters carry shell risk? (exit 1 when risky)", cmd_screen},
    {"awg", "check [--report] [FILE|-]", "cleaned AmneziaWG settings; --report: given/accepted/dropped", cmd_awg},
    {"bus", "serve [--system]|publish|call OBJ METHOD [JSON]|list",
     "serve a bus of its own (tq, network); publish tq on a running bus; call or list as ubus does", cmd_bus},
    {"err", "CODE", "the message of an error code", cmd_err},
    {"md5sum", "FILE...", "MD5 digests of files", cmd_md5sum},
    {"sha256", "TEXT", "SHA-256 digest of a text", cmd_sha256},
    {"base64", "encode|decode", "Base64 of standard input", cmd_base64},
    {"exec", "-- PROG [ARGS]", "run a program without a shell, 30-second limit; exits with its status", cmd_exec},
};

void print_help(FILE *out) {
  std::fprintf(out,
               "usage: tqutil [--root DIR] COMMAND [ARGS]\n"
               "  --root DIR  simulate a board: its files under DIR (sets TQ_UTILS_ROOT), its stand-in\n"
               "              tools in DIR/sim-bin first on PATH\n\n"
               "commands:\n");
  for (const Command &c : kCommands) {
    char head[64];
    std::snprintf(head, sizeof head, "%.*s %.*s", static_cast<int>(c.name.size()), c.name.data(),
                  static_cast<int>(c.usage.size()), c.usage.data());
    if (std::strlen(head) > 24) std::fprintf(out, "  %s\n%27s", head, "");
    else std::fprintf(out, "  %-24s ", head);
    std::fprintf(out, "%.*s\n", static_cast<int>(c.summary.size()), c.summary.data());
  }
}

}  // namespace

// A simulated board may carry stand-ins for the firmware's tools (fw_printenv, swconfig, ...) in
// <root>/sim-bin; they come first on PATH so the library finds them as it would on the device.
void use_board_tools(const char *root) {
  const std::string tools = std::string(root) + "/sim-bin";
  if (!check_file_is_exist(tools.c_str())) return;
  const char *path = std::getenv("PATH");
  const std::string joined = tools + ":" + (path != nullptr ? path : "/usr/sbin:/usr/bin:/sbin:/bin");
  setenv("PATH", joined.c_str(), 1);
}

std::span<const Command> commands() { return kCommands; }

int usage_error(const char *command, const char *reason) {
  std::fprintf(stderr, "tqutil %s: %s (see tqutil --help)\n", command, reason);
  return kUsage;
}

}  // namespace tqutil

int main(int argc, char **argv) {
  int i = 1;
  while (i < argc && argv[i][0] == '-') {
    const std::string_view opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      tqutil::print_help(stdout);
      return tqutil::kOk;
    }
    if (opt == "--version") {
      std::printf("tqutil 1.0.0\n");
      return tqutil::kOk;
    }
    if (opt == "--root") {
      if (i + 1 >= argc) return tqutil::usage_error("--root", "needs a folder");
      const char *root = argv[i + 1];
      if (root[0] != '/') return tqutil::usage_error("--root", "needs an absolute path");
      if (!check_file_is_exist(root)) {
        std::fprintf(stderr, "tqutil: no such folder: %s\n", root);
        return tqutil::kUsage;
      }
      setenv("TQ_UTILS_ROOT", root, 1);
      tqutil::use_board_tools(root);
      i += 2;
      continue;
    }
    return tqutil::usage_error(argv[i], "unknown option");
  }
  if (i >= argc) {
    tqutil::print_help(stderr);
    return tqutil::kUsage;
  }
  for (const tqutil::Command &c : tqutil::commands()) {
    if (c.name != argv[i]) continue;
    if (i + 1 < argc && std::strcmp(argv[i + 1], "--help") == 0) {
      std::printf("usage: tqutil [--root DIR] %.*s %.*s\n  %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                  static_cast<int>(c.usage.size()), c.usage.data(), static_cast<int>(c.summary.size()),
                  c.summary.data());
      return tqutil::kOk;
    }
    return c.run(argc - i, argv + i);
  }
  return tqutil::usage_error(argv[i], "unknown command");
}
