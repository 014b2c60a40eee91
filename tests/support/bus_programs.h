// A program the bus tests run beside them (ubusd, a test object, the ubus CLI, tqutil bus serve):
// its output on a pipe; stopped (SIGTERM) and reaped when dropped.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tqtest {

class Program {
 public:
  // `with_errors`: standard error goes to the same pipe.
  explicit Program(const std::vector<std::string> &args, bool with_errors = false);
  ~Program();
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;

  // Waits up to two seconds for the next line it prints to be `line`.
  bool said(const std::string &line);
  // Waits for it to end: everything it printed, and its exit status (-1: it did not exit).
  std::string finish(int &status);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// The command line of a program built for the target: under the emulator in a cross build.
std::vector<std::string> target_command(const std::string &program, const std::vector<std::string> &args);

// Runs a program to its end; its output, standard error included.
std::string run_program(const std::vector<std::string> &args, int &status);

}  // namespace tqtest
