/*
 * Gives a test body a network of its own and the sockets to use in it. in_netns() forks through
 * in_child(), unshares the network, raises loopback and only then runs the body, so the calling
 * process keeps its own network. The socket helpers work in whatever namespace the caller is in,
 * and SilentListener builds on listen_tcp() and local_port() to fill an accept queue.
 */
#include "support/netns_sandbox.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "support/fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define TQ_LEAK_CHECK 1
#endif

namespace tqtest {

namespace {

// A new namespace starts with "lo" down. The flags are read first so that IFF_UP is added to them
// rather than replacing them.
void bring_loopback_up() {
  const tq::UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  ASSERT_TRUE(fd);
  ifreq req{};
  std::strcpy(req.ifr_name, "lo");
  ASSERT_EQ(ioctl(fd.get(), SIOCGIFFLAGS, &req), 0);
  req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
  ASSERT_EQ(ioctl(fd.get(), SIOCSIFFLAGS, &req), 0);
}

sockaddr_in ipv4(const char *address, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  inet_pton(AF_INET, address, &sa.sin_addr);
  return sa;
}

}  // namespace

bool netns_available() {
  // Tried in a child, because a successful unshare would move this process itself. The answer is
  // kept for the life of the process.
  static const bool available = [] {
    const pid_t pid = fork();
    if (pid == 0) _exit(unshare(CLONE_NEWNET) == 0 ? 0 : 1);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return available;
}

void in_netns(const std::function<void()> &body) {
  in_child([&] {
    ASSERT_EQ(unshare(CLONE_NEWNET), 0) << std::strerror(errno);
    bring_loopback_up();
    // A fatal assertion only returns from the helper it is in, so the failure has to be checked
    // here before the body runs.
    if (testing::Test::HasFatalFailure()) return;
    body();
#ifdef TQ_LEAK_CHECK
    // The child leaves with _exit, which skips the leak check at exit.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "leaks, see the report above";
#endif
  });
}

// iproute2's own, by path: PATH may lead to busybox's ip, which lacks tuntap.
const char *iproute2_ip() {
  for (const char *path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
    if (access(path, X_OK) == 0) return path;
  return "ip";
}

void run_ip(const std::string &args) {
  const std::string command = std::string(iproute2_ip()) + " " + args;
  // The line goes through the shell, so `args` follows its quoting rules. A failure is recorded
  // and the test goes on.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

uint16_t local_port(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
  // The port is stored in network order: bytes 1F 90 become 8080.
  return ntohs(sa.sin_port);
}

tq::UniqueFd listen_tcp(const char *address, uint16_t port, int backlog) {
  tq::UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int on = 1;
  // Must precede bind; it lets a fixed port be taken again while old connections linger in
  // TIME_WAIT.
  setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in sa = ipv4(address, port);
  if (bind(fd.get(), reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0 || listen(fd.get(), backlog) != 0) {
    ADD_FAILURE() << "listen on " << address << ":" << port << ": " << std::strerror(errno);
    // The caller gets an empty descriptor next to the recorded failure, and must test for it.
    fd.reset();
  }
  return fd;
}

SilentListener::SilentListener(const char *address, uint16_t port) : listener_(listen_tcp(address, port, 0)) {
  if (!listener_) return;
  port_ = local_port(listener_.get());
  const sockaddr_in sa = ipv4(address, port_);
  // A backlog of 0 holds one connection; the second filler covers kernels that count from one.
  for (auto &filler : fillers_) {
    // Non-blocking, since a connect that finds the queue full would otherwise hang here. The
    // sockets are members so the queue stays full as long as the object lives.
    filler.reset(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    connect(filler.get(), reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
  }
  // Gives the loopback handshakes time to fill the queue before the test makes its own connect.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace tqtest
