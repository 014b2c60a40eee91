// tqutil: one subcommand per task, each a thin layer over the library.
#pragma once

#include <span>
#include <string_view>

#include "output.h"

namespace tqutil {

enum Exit { kOk = 0, kNo = 1, kUsage = 2, kCannotTell = 3 };

struct Command {
  std::string_view name;
  std::string_view usage;  // arguments, for --help
  std::string_view summary;
  int (*run)(int argc, char **argv);  // argv[0] is the subcommand; -h, --json and "--" already taken out
  bool json = false;                  // takes --json
  void (*details)() = nullptr;        // more for COMMAND --help
  bool own_stderr = false;            // keeps descriptor 2 (a server, not a library call)
  bool program_follows = false;       // options end at the first operand: it and the rest are a program's
};

// Every subcommand, in the order --help lists them.
std::span<const Command> commands();

int usage_error(const char *command, const char *reason);
// False, with the reason, when the root (or this system) has no board's hardware nodes.
bool board_present(const char *command);
void use_board_tools(const char *root);

// More help
void get_details();
void net_details();
void bus_details();

// Subcommands
int cmd_info(int argc, char **argv);
int cmd_get(int argc, char **argv);
int cmd_err(int argc, char **argv);
int cmd_check(int argc, char **argv);
int cmd_screen(int argc, char **argv);
int cmd_awg(int argc, char **argv);
int cmd_exec(int argc, char **argv);
int cmd_cable(int argc, char **argv);
int cmd_port(int argc, char **argv);
int cmd_network(int argc, char **argv);
int cmd_usb_power_cycle(int argc, char **argv);
int cmd_switch_reset(int argc, char **argv);
int cmd_bus(int argc, char **argv);
int cmd_net(int argc, char **argv);
int cmd_config(int argc, char **argv);
int cmd_md5sum(int argc, char **argv);
int cmd_sha256(int argc, char **argv);
int cmd_base64(int argc, char **argv);

}  // namespace tqutil
