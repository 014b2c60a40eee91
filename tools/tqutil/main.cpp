/*
 * Reads the options that stand before the command, finds the command in a fixed table and runs its
 * function, whose return value becomes the exit status. Options after the command's name go
 * through take_common_options, which hands the function a cleaned argument list. The board root
 * reaches the library through the environment, so TQ_UTILS_ROOT and PATH must be settled before
 * the command starts. Quiet and JSON settings travel through the shared mode() instead. Standard
 * error is hidden last, once the command line has been accepted.
 */
#include <sys/stat.h>
#include <tq-utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "exec/search_list.h"
#include "service/paths.h"
#include "sys/sys_path.h"

namespace tqutil {

namespace {

// Help lists the rows in this order. The flag right after the function is what lets --json
// through: a row that leaves it out or sets it false has the option refused by take_common_options
// before its function runs.
constexpr Command kCommands[] = {
    {"info", "[--esim]", "model and every hardware value of this board", cmd_info, true,
     [] { std::printf("  --esim  ask the local eSIM service too (it may take up to 8 s to answer)\n"); }},
    {"get", "NAME", "one value that info shows, plain (exit 1 when absent)", cmd_get, true, get_details},
    {"cable", "wan|secondwan|usbwan", "is the cable plugged in? (exit 1 when not)", cmd_cable, true},
    {"port", "ROLE", "the port that plays a role (type, switch, port)", cmd_port, true},
    {"network", "reload|restart", "reload or restart the network the way this model needs", cmd_network},
    {"usb-power-cycle", "SECONDS", "switch USB power off, wait, switch it on (Ctrl-C switches it back on)",
     cmd_usb_power_cycle},
    {"switch-reset", "", "reset the Ethernet switch where the model needs it", cmd_switch_reset},
    {"net", "status|public-ip|ip IF|gateway IF|ifstats IF|dns IF",
     "network status (ip, ifstats: this machine's interfaces; gateway, dns: the board's files)", cmd_net, true,
     net_details},
    {"config", "get CONFIG.SECTION.OPTION",
     "an option of the board's configuration, pending changes included (exit 1 when absent)", cmd_config, true,
     [] {
       std::printf(
           "  read as the library reads it: var/run/uci/CONFIG in place of etc/config/CONFIG where it\n"
           "  exists, then the pending changes of tmp/.uci/CONFIG when root or tqutil's user owns them\n"
           "  and nobody else may write them; SECTION is a name or @type[n]. An empty value reads as\n"
           "  absent, as the library's readers take it\n");
     }},
    {"check", "ip|mask|allowip|port VALUE...|subnet SUBNET MASK", "validate values (exit 1 when one is invalid)",
     cmd_check, true},
    {"screen", "[FILE|-]", "do JSON request parameters carry shell risk? (exit 1 when risky)", cmd_screen, true,
     [] {
       std::printf(
           "  names the first risky value by its path (.params.ip); exit 0 clean, 1 risky, 2 when the\n"
           "  input cannot be read or is not JSON. Members whose key holds name, pass or amnezia\n"
           "  (hostname, password, ...) carry free text and are not looked at, nor anything in\n"
           "  them; --json lists them as \"unscreened\"\n");
     }},
    {"awg", "check [--report] [FILE|-]", "cleaned AmneziaWG settings; --report: given/accepted/dropped", cmd_awg, false,
     [] { std::printf("  exit 1 when a given parameter was dropped or none was read at all\n"); }},
    {"bus", "[-s SOCKET] [-t SECONDS] serve [--system]|publish|call OBJ METHOD [JSON]|list",
     "start ubusd for a simulated board (tq, network); publish tq on a running bus; call or list as ubus does", cmd_bus,
     false, bus_details, true},
    {"err", "CODE", "the message of an error code", cmd_err, true},
    {"md5sum", "FILE...|-", "MD5 digests of files (-: standard input)", cmd_md5sum},
    {"sha256", "TEXT|-", "SHA-256 digest of a text (-: of standard input)", cmd_sha256},
    {"base64", "encode|decode", "Base64 of standard input", cmd_base64},
    {"exec", "[--] PROG [ARGS]", "run a program without a shell, 30-second limit; exits with its status", cmd_exec,
     false,
     [] {
       std::printf(
           "  its output and errors pass through whole, as they come. Exit status as a shell's: 127\n"
           "  not found, 126 not runnable, 128+N killed by signal N; 124 when stopped at the limit\n");
     },
     true, true},
};

void print_help(FILE *out) {
  std::fprintf(out,
               "usage: tqutil [-q] [-v] [--root DIR] COMMAND [ARGS]\n"
               "  --root DIR  simulate a board: its files under DIR (sets TQ_UTILS_ROOT), its stand-in\n"
               "              tools in DIR/sim-bin first on PATH; --root=DIR too\n"
               "  -q          no error messages (the exit status tells)\n"
               "  -v          let the library and the programs it runs write to standard error\n"
               "Exit status: 0 yes/done, 1 no/absent/failed, 2 usage error, 3 cannot tell (no bus, a\n"
               "missing tool); bus call: the bus status. COMMAND -h shows one command; --json after a\n"
               "query command gives its answer as one JSON object.\n\n"
               "commands:\n");
  for (const Command &c : kCommands) {
    char head[64];
    // Name and usage are passed with their lengths, so neither needs a closing NUL.
    std::snprintf(head, sizeof head, "%.*s %.*s", static_cast<int>(c.name.size()), c.name.data(),
                  static_cast<int>(c.usage.size()), c.usage.data());
    // Two blanks, 24 columns and one more blank put the summary at column 27, which is also the
    // indent used after a longer head. "get NAME" (8 characters) shares its line with the summary;
    // "cable wan|secondwan|usbwan" (26) gets a line to itself.
    if (std::strlen(head) > 24)
      std::fprintf(out, "  %s\n%27s", head, "");
    else
      std::fprintf(out, "  %-24s ", head);
    std::fprintf(out, "%.*s\n", static_cast<int>(c.summary.size()), c.summary.data());
  }
}

void print_command_help(const Command &c) {
  std::printf("usage: tqutil [--root DIR] %.*s %.*s%s\n  %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
              static_cast<int>(c.usage.size()), c.usage.data(), c.json ? " [--json]" : "",
              static_cast<int>(c.summary.size()), c.summary.data());
  if (c.json) std::printf("  --json  the answer as JSON (true/false, numbers, null for absent)\n");
  if (c.details != nullptr) c.details();
}

// A root the library cannot use fails every board path, so it is refused here with the reason:
// it must be a folder, and its absolute form must keep to the library's characters.
bool usable_root(const char *what, const char *given, const std::string &root) {
  struct stat st;
  // `given` is what the user typed and `root` the form the library will see, so each message
  // quotes the one that explains its refusal. stat follows links, so a link to a folder passes.
  if (*given == '\0' || stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    complain("tqutil: %s: no such folder: %s", what, given);
    return false;
  }
  if (!tq::is_usable_root(root.c_str())) {
    complain("tqutil: %s: the library takes a root of A-Za-z0-9/._- only, not \"%s\"", what, root.c_str());
    return false;
  }
  return true;
}

// The environment is changed only after the root has passed its checks, so a refused root leaves
// both TQ_UTILS_ROOT and PATH as they were.
bool set_root(const char *given) {
  const std::string root = tq::service::absolute_lexical(given);
  if (root.empty() || !usable_root("--root", given, root)) return false;
  setenv("TQ_UTILS_ROOT", root.c_str(), 1);
  use_board_tools(root.c_str());
  return true;
}

// A root from the environment is taken as it is: the library makes nothing absolute.
bool environment_root_usable() {
  const char *root = std::getenv("TQ_UTILS_ROOT");
  // Unset, empty and "/" all mean the running system itself, so there is no folder to check.
  if (root == nullptr || root[0] == '\0' || std::strcmp(root, "/") == 0) return true;
  if (root[0] != '/') {
    complain("tqutil: TQ_UTILS_ROOT: the library takes an absolute root only, not \"%s\" (--root makes it absolute)",
             root);
    return false;
  }
  // PATH stays as it is on this way in; it is set_root that brings in the root's sim-bin.
  return usable_root("TQ_UTILS_ROOT", root, root);
}

// -h, --json and "--" are taken out of the command's arguments; -1 to go on, else the exit status.
int take_common_options(const Command &c, int argc, char **argv, std::vector<char *> &kept) {
  // The command's name stays at index 0, so each command function reads its arguments from index
  // 1, as main does.
  kept.assign(argv, argv + 1);
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Stepping past "--" before leaving the loop drops the marker itself, and the rest is copied
    // unread: "exec -- ls --json" reaches the command as exec, ls, --json.
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "-h" || arg == "--help") {
      print_command_help(c);
      // Any status from 0 up makes main stop here, which is why "go on" has to be negative.
      return kOk;
    }
    if (arg == "--json") {
      if (!c.json) return usage_error(argv[0], "gives no JSON");
      mode().json = true;
      continue;
    }
    // The first word without a dash is the program, and what follows belongs to it. As this test
    // comes after those for -h and --json, "exec -h" shows tqutil's help while "exec ls -h" passes
    // -h to ls.
    if (c.program_follows && arg[0] != '-') break;
    kept.push_back(argv[i]);
  }
  kept.insert(kept.end(), argv + i, argv + argc);
  // cmd_exec hands this array on as a program's argument list, which has to end in a null pointer.
  kept.push_back(nullptr);
  return -1;
}

}  // namespace

// A simulated board may carry stand-ins for the firmware's tools (fw_printenv, swconfig, ...) in
// <root>/sim-bin; they come first on PATH so the library finds them as it would on the device.
void use_board_tools(const char *root) {
  const std::string tools = std::string(root) + "/sim-bin";
  if (!check_file_is_exist(tools.c_str())) return;
  const char *path = std::getenv("PATH");
  // With PATH unset, sim-bin alone would become the whole search list and hide the system's
  // programs, so the default list is put behind it. A root /tmp/b with PATH /usr/bin:/bin gives
  // /tmp/b/sim-bin:/usr/bin:/bin.
  const std::string joined = tools + ":" + (path != nullptr ? path : tq::exec::kDefaultSearchList);
  setenv("PATH", joined.c_str(), 1);
}

std::span<const Command> commands() { return kCommands; }

// Returns kUsage in every case, so callers can return its result directly; under -q the message is
// dropped and the status alone tells.
int usage_error(const char *command, const char *reason) {
  // "check subnet" -> see tqutil check --help; an option -> see tqutil --help
  const int word = command[0] == '-' ? 0 : static_cast<int>(std::strcspn(command, " "));
  complain("tqutil %s: %s (see tqutil %.*s%s--help)", command, reason, word, command, word > 0 ? " " : "");
  return kUsage;
}

}  // namespace tqutil

int main(int argc, char **argv) {
  using namespace tqutil;
  bool verbose = false, root_given = false;
  int i = 1;
  // The first word without a dash ends the global options and is taken as the command. Options act
  // as they are met, so -q silences complaints only about what stands to its right.
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string_view opt = argv[i];
    if (opt == "--help" || opt == "-h") {
      print_help(stdout);
      return kOk;
    }
    if (opt == "--version") {
      std::printf("tqutil %d.%d.%d\n", TQ_UTILS_VERSION_MAJOR, TQ_UTILS_VERSION_MINOR, TQ_UTILS_VERSION_PATCH);
      return kOk;
    }
    if (opt == "-q") {
      mode().quiet = true;
    } else if (opt == "-v") {
      verbose = true;
    } else if (opt == "--root") {
      if (i + 1 >= argc) return usage_error("--root", "needs a folder");
      // The increment consumes the folder, which would otherwise be read as the command.
      if (!set_root(argv[++i])) return kUsage;
      root_given = true;
    } else if (opt.starts_with("--root=")) {
      if (!set_root(argv[i] + std::strlen("--root="))) return kUsage;
      root_given = true;
    } else {
      return usage_error(argv[i], "unknown option");
    }
  }
  if (i >= argc) {
    if (!mode().quiet) print_help(stderr);
    return kUsage;
  }
  // A root given by --root has been checked already and has replaced the one in the environment,
  // so only an inherited one is left to check.
  if (!root_given && !environment_root_usable()) return kUsage;
  for (const Command &c : commands()) {
    if (c.name != argv[i]) continue;
    std::vector<char *> args;
    const int status = take_common_options(c, argc - i, argv + i, args);
    if (status >= 0) return status;
    // Commands marked own_stderr, such as exec, keep descriptor 2 because their child inherits it.
    // For the others tqutil's own messages still get out through diag().
    if (!verbose && !c.own_stderr) hide_library_messages();
    // The closing null pointer is in the vector but must not be counted in argc.
    return c.run(static_cast<int>(args.size()) - 1, args.data());
  }
  complain("tqutil: unknown command %s (see tqutil --help)", argv[i]);
  return kUsage;
}
