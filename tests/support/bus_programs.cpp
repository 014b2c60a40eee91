/*
 * Starts a child program with its standard output on a pipe, then reads that pipe one line at a
 * time while the child runs, or drains it to the end and reaps the child. The pid and the read end
 * are the state the methods share; a pid of -1 means there is nothing to signal or wait for.
 */
#include "support/bus_programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

extern char **environ;

namespace tqtest {

Program::Program(const std::vector<std::string> &args, bool with_errors) {
  std::vector<char *> argv;
  for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  // The child loses both pipe ends at exec; the copies made on 1 and 2 do not carry the flag and
  // stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (with_errors) posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // With a write end left open here, finish would never see the end of the output.
  close(fds[1]);
  out_ = fds[0];
}

Program::~Program() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

bool Program::said(const std::string &line) {
  std::string text;
  pollfd p{out_, POLLIN, 0};
  char c;
  // Reads single bytes so that nothing past the newline is taken: a later said or finish still
  // gets it.
  while (poll(&p, 1, 2000) == 1 && read(out_, &c, 1) == 1) {
    if (c == '\n') return text == line;
    text.push_back(c);
  }
  return false;
}

std::string Program::finish(int &status) {
  std::string text;
  char buf[4096];
  for (ssize_t n; out_ >= 0 && (n = read(out_, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  int raw = 0;
  status = pid_ > 0 && waitpid(pid_, &raw, 0) == pid_ && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // The child is reaped, so the destructor must not signal a pid that may belong to another
  // process by then.
  pid_ = -1;
  return text;
}

std::vector<std::string> target_command(const std::string &program, const std::vector<std::string> &args) {
  // The emulator's words are blank-separated; empty in a native build.
  std::vector<std::string> all;
  std::istringstream emulator(TQ_TEST_EMULATOR);
  for (std::string word; emulator >> word;) all.push_back(word);
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

std::string run_program(const std::vector<std::string> &args, int &status) {
  Program p(args, true);
  return p.finish(status);
}

}  // namespace tqtest
