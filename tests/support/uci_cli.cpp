/*
 * Runs the real uci program against a board's folders and collects its standard output and exit
 * status. uci_cli_unavailable() is the check to make first, as uci_cli() itself does not look for
 * the program or for host state that could mix in.
 */
#include "support/uci_cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tqtest {

const char *uci_cli_unavailable(const std::string &config) {
  // Static so the returned pointer outlives the call; the next failing call overwrites the text.
  static std::string why;
  struct stat st;
  if (access(TQ_UCI_CLI, X_OK) != 0) {
    why = std::string("no uci at ") + TQ_UCI_CLI + " (scripts/build-third-party builds it)";
    return why.c_str();
  }
  if (stat(("/tmp/.uci/" + config).c_str(), &st) == 0) {
    why = "the host's /tmp/.uci/" + config + " would be read by uci too";
    return why.c_str();
  }
  return nullptr;
}

UciRun uci_cli(const Board &board, const std::vector<std::string> &args) {
  std::vector<std::string> argv = {
      TQ_UCI_CLI, "-c", board.path("/etc/config"), "-C", board.path("/var/run/uci"), "-t", board.path("/tmp/.uci")};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char *> c_argv;
  // These point into the strings of `argv`, which must not change from here until execv.
  for (std::string &a : argv) c_argv.push_back(a.data());
  c_argv.push_back(nullptr);
  UciRun run;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    // The duplicate lacks the close-on-exec flag, so it survives execv while the pipe's own
    // descriptors close.
    dup2(out[1], 1);
    dup2(null, 2);
    execv(c_argv[0], c_argv.data());
    _exit(127);
  }
  // While this copy stays open, the read loop below would never see the end of the output.
  close(out[1]);
  char chunk[4096];
  ssize_t n;
  // Reads to the end before waitpid: a child blocked on a full pipe would never exit.
  while ((n = read(out[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) run.out.append(chunk, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

}  // namespace tqtest
