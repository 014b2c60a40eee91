#include <tq-utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "commands.h"

namespace tqutil {

namespace {

constexpr Command kCommands[] = {
    {"info", "", "model and every hardware value of this board", cmd_info},
    {"get", "NAME", "one hardware value, plain (exit 1 when absent)", cmd_get},
    {"check", "ip|mask|subnet|allowip|port VALUE...", "validate values (exit 1 when one is invalid)", cmd_check},
    {"screen", "[FILE|-]", "do JSON request parameters carry shell risk? (exit 1 when risky)", cmd_screen},
    {"awg", "check [--report] [FILE|-]", "cleaned AmneziaWG settings; --report: given/accepted/dropped", cmd_awg},
    {"err", "CODE", "the message of an error code", cmd_err},
    {"exec", "-- PROG [ARGS]", "run a program without a shell, 30-second limit; exits with its status", cmd_exec},
};

void print_help(FILE *out) {
  std::fprintf(out,
               "usage: tqutil [--root DIR] COMMAND [ARGS]\n"
               "  --root DIR  simulate a board: read its files under DIR (sets TQ_UTILS_ROOT)\n\n"
               "commands:\n");
  for (const Command &c : kCommands) {
    char head[64];
    std::snprintf(head, sizeof head, "%.*s %.*s", static_cast<int>(c.name.size()), c.name.data(),
                  static_cast<int>(c.usage.size()), c.usage.data());
    std::fprintf(out, "  %-24s %.*s\n", head, static_cast<int>(c.summary.size()), c.summary.data());
  }
}

}  // namespace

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
    if (c.name == argv[i]) return c.run(argc - i, argv + i);
  }
  return tqutil::usage_error(argv[i], "unknown command");
}
