/*
 * Runs a real ubusd as a child process on a socket the test chooses, and talks to it. The
 * constructor forks the daemon and polls the socket until a connection is taken, which sets ok_;
 * the destructor stops and reaps it. bus_answers() asks for more than accepts() does: the peer
 * must also send its greeting.
 */
#include "support/ubusd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "support/bus_programs.h"

namespace tqtest {

namespace {

// For "/a/b/s" this makes "/a" and "/a/b" but not "s". Results are ignored because the folders may
// already exist.
void make_parents(const std::string &path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    ::mkdir(path.substr(0, at).c_str(), 0755);
}

// A connection to the Unix socket at `path`; -1 when nothing takes it.
int connect_to(const std::string &path) {
  sockaddr_un addr{};
  // The path must fit with its terminating NUL, so a length equal to the array size is already too
  // long.
  if (path.size() >= sizeof addr.sun_path) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

bool accepts(const std::string &path) {
  const int fd = connect_to(path);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

}  // namespace

bool bus_answers(const std::string &socket_path) {
  const int fd = connect_to(socket_path);
  if (fd < 0) return false;
  // ubusd greets every client at once; a socket nobody serves does not.
  timeval limit{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char hello[12];
  // MSG_WAITALL waits for all 12 bytes; a timeout, an early close or a short greeting counts as no
  // answer.
  const bool ok = recv(fd, hello, sizeof hello, MSG_WAITALL) == static_cast<ssize_t>(sizeof hello);
  ::close(fd);
  return ok;
}

Ubusd::Ubusd(const std::string &socket_path) : socket_(socket_path) {
  if (access(TQ_UBUSD, X_OK) != 0) {
    std::fprintf(stderr, "no ubusd at %s (scripts/build-third-party builds it)\n", TQ_UBUSD);
    return;
  }
  make_parents(socket_);
  const char *argv[] = {TQ_UBUSD, "-s", socket_.c_str(), nullptr};
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls here: the test may run threads. A crashed test takes ubusd along.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died before prctl took effect, the signal would never come; a changed parent
    // pid reveals that.
    if (getppid() != parent) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    // Descriptor 2 is left alone, so ubusd's error messages still reach the test output.
    dup2(null, 1);
    execv(argv[0], const_cast<char *const *>(argv));
    _exit(127);
  }
  // Up to 400 tries 5 ms apart, about two seconds. A failed fork skips the loop and leaves ok_
  // false.
  for (int i = 0; pid_ > 0 && i < 400 && !ok_; ++i) {
    ok_ = accepts(socket_);
    if (!ok_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Ubusd::~Ubusd() {
  // Needed because kill with -1 would signal every process this one may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Blocks until the daemon is gone, so no zombie is left.
  waitpid(pid_, nullptr, 0);
}

std::string ubus_cli(const std::string &socket, const std::vector<std::string> &args, int &status) {
  std::vector<std::string> argv{TQ_UBUS_CLI, "-s", socket};
  argv.insert(argv.end(), args.begin(), args.end());
  Program cli(argv);
  return cli.finish(status);
}

}  // namespace tqtest
