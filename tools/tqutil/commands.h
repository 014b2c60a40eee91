// tqutil: one subcommand per task, each a thin layer over the library.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tqutil {

enum Exit { kOk = 0, kNo = 1, kUsage = 2 };

struct Command {
  std::string_view name;
  std::string_view usage;  // arguments, for --help
  std::string_view summary;
  int (*run)(int argc, char **argv);  // argv[0] is the subcommand
};

// Every subcommand, in the order --help lists them.
std::span<const Command> commands();

int usage_error(const char *command, const char *reason);
void use_board_tools(const char *root);

// One value of the board for info: text, or absent.
struct Entry {
  std::string name;
  bool present;
  std::string value;
};

// Per-model answers: flash size, firmware addresses, features.
std::vector<Entry> platform_values();
// The board's own values (model, serial numbers, ports, ...) and what it has, as info shows them.
std::vector<Entry> board_values();
std::vector<Entry> capabilities(bool with_esim);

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
int cmd_md5sum(int argc, char **argv);
int cmd_sha256(int argc, char **argv);
int cmd_base64(int argc, char **argv);

}  // namespace tqutil
