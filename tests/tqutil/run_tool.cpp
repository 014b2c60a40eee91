/*
 * Starts tqutil or another program for the tests and collects its exit status, standard output and
 * standard error. The runs all end in run_program: tqutil() builds the command line for it, and
 * on_example and BoardCopy::run put a --root in front first. on_example works on the example
 * folder itself, so a test that changes files needs a BoardCopy. For tests that go through a shell
 * there are shell_quoted and a launcher script.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/bus_programs.h"

extern char **environ;

namespace tqutil_test {

std::vector<std::string> tqutil_command(const std::vector<std::string> &args) {
  return tqtest::target_command(TQUTIL_PATH, args);
}

std::vector<std::string> tqutil_command_with_path(const std::string &path, const std::vector<std::string> &args) {
  std::vector<std::string> command = tqutil_command(args);
  // The emulator of a cross build is found on the PATH we have, not the one given.
  if (command[0].find('/') == std::string::npos) {
    // env looks the command up on the new PATH, so a bare name has to become a full path first;
    // the first executable match wins.
    std::istringstream dirs(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
      if (!dir.empty() && access((dir + "/" + command[0]).c_str(), X_OK) == 0) {
        command[0] = dir + "/" + command[0];
        break;
      }
  }
  command.insert(command.begin(), {"/usr/bin/env", "PATH=" + path});
  return command;
}

Run tqutil(const std::vector<std::string> &args, const std::string &input) {
  return run_program(tqutil_command(args), input);
}

Run run_program(std::vector<std::string> all, const std::string &input) {
  Run run;
  int in[2], out[2], err[2];
  // Close-on-exec keeps the child from inheriting the pipes' original ends; the dup2 copies on 0,
  // 1 and 2 stay open. If the child kept the write end of its own input, it would never see end of
  // file.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char *> argv;
  for (auto &a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, all.front().c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop the child's ends, or the reads below would never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (rc == 0) {
    (void)!write(in[1], input.data(), input.size());
  }
  close(in[1]);
  // Both outputs are watched together, since a child blocked on a full error pipe would never
  // finish its output, and the reverse.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string *sinks[2] = {&run.out, &run.err};
  int open_count = 2;
  while (rc == 0 && open_count > 0) {
    // 30 s of silence ends the reading; what has arrived by then is kept.
    if (poll(fds, 2, 30000) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[i]->append(chunk, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips an entry whose descriptor is negative, so a finished stream no longer wakes
        // the loop.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  // Only a normal exit sets the status. A failed spawn or death by a signal leaves the value that
  // Run starts with.
  if (rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

Run on_example(const std::string &board, std::vector<std::string> args, const std::string &input) {
  args.insert(args.begin(), {"--root", std::string(TQ_EXAMPLE_BOARDS) + "/" + board});
  return tqutil(args, input);
}

std::vector<std::string> listed_commands() {
  std::vector<std::string> names;
  std::istringstream lines(tqutil({"--help"}).out);
  bool in_list = false;
  // Names sit at an indent of exactly two; deeper lines are continuations. In "  cable x" the next
  // space is at 7, so 7 - 2 = 5 characters give "cable".
  for (std::string line; std::getline(lines, line);) {
    if (line == "commands:")
      in_list = true;
    else if (in_list && line.rfind("  ", 0) == 0 && line[2] != ' ')
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

std::string shell_quoted(const std::string &word) {
  std::string q = "'";
  // A quote inside the word closes the string, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (const char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string tqutil_launcher_in(const tqtest::Board &scratch) {
  // With exec the tool replaces the shell, so its exit status and signals are its own. The result
  // is the folder to put on PATH, not the script's path.
  std::string launcher = "#!/bin/sh\nexec";
  for (const std::string &word : tqutil_command({})) launcher += " " + shell_quoted(word);
  scratch.write("/tqutil", launcher + " \"$@\"\n", 0755);
  return scratch.root();
}

BoardCopy::BoardCopy(const std::string &example) {
  tqtest::copy_board(std::string(TQ_EXAMPLE_BOARDS) + "/" + example, board_.root());
}

Run BoardCopy::run(std::vector<std::string> args) const {
  args.insert(args.begin(), {"--root", board_.root()});
  return tqutil(args);
}

}  // namespace tqutil_test
