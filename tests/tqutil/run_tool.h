// Runs tqutil as a process and collects what it said.
#pragma once

#include <string>
#include <vector>

#include "support/fixture.h"

namespace tqutil_test {

struct Run {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out, err;
};

// The command line that starts tqutil ARGS...: in a cross build, through the tests' emulator.
std::vector<std::string> tqutil_command(const std::vector<std::string> &args);

// A program (argv[0] a path) with `input` on its standard input.
Run run_program(std::vector<std::string> argv, const std::string &input = "");

// tqutil ARGS..., with `input` on its standard input.
Run tqutil(const std::vector<std::string> &args, const std::string &input = "");

// The command line that starts tqutil ARGS... with PATH set to `path` alone.
std::vector<std::string> tqutil_command_with_path(const std::string &path, const std::vector<std::string> &args);

// The command names as tqutil --help lists them.
std::vector<std::string> listed_commands();

// tqutil --root <example board> ARGS...
Run on_example(const std::string &board, std::vector<std::string> args, const std::string &input = "");

// Writes `tqutil` into the folder, a launcher of the tool under test (through the emulator in a
// cross build), and returns the folder for PATH.
std::string tqutil_launcher_in(const tqtest::Board &scratch);

// Text as one word for /bin/sh.
std::string shell_quoted(const std::string &word);

// A copy of an example board in a temporary root (tqtest::copy_board), to be edited by a test.
class BoardCopy {
 public:
  explicit BoardCopy(const std::string &example);
  const tqtest::Board &board() const { return board_; }
  // tqutil --root <the copy> ARGS...
  Run run(std::vector<std::string> args) const;

 private:
  tqtest::Board board_;
};

}  // namespace tqutil_test
