// Runs tqutil as a process and collects what it said.
#pragma once

#include <string>
#include <vector>

namespace tqutil_test {

struct Run {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out, err;
};

// The command line that starts tqutil ARGS...: in a cross build, through the tests' emulator.
std::vector<std::string> tqutil_command(const std::vector<std::string> &args);

// tqutil ARGS..., with `input` on its standard input.
Run tqutil(const std::vector<std::string> &args, const std::string &input = "");

// tqutil --root <example board> ARGS...
Run on_example(const std::string &board, std::vector<std::string> args, const std::string &input = "");

}  // namespace tqutil_test
