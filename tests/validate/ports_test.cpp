#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <set>

#include "support/fixture.h"
#include "support/netns_sandbox.h"
#include "support/seccomp_filter.h"
#include "sys/handles.h"

namespace {

// A socket of `type` bound to 127.0.0.1 on a port the kernel picks (listening for TCP).
tq::UniqueFd bound_on_loopback(int type, int &port) {
  tq::UniqueFd fd(socket(AF_INET, type | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (!fd || bind(fd.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
      getsockname(fd.get(), reinterpret_cast<sockaddr *>(&addr), &len) != 0 ||
      (type == SOCK_STREAM && listen(fd.get(), 1) != 0)) {
    ADD_FAILURE() << "cannot bind on loopback";
    return tq::UniqueFd();
  }
  port = ntohs(addr.sin_port);
  return fd;
}

// Makes socket(AF_INET or AF_INET6, SOCK_DGRAM...) fail with EACCES in this process, as a
// hardened host's filter may; everything else is let through. Only for a throwaway test child.
bool refuse_udp_sockets() {
  // The low 32 bits of a 64-bit argument.
  constexpr unsigned kLow = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0 : 4;
  constexpr unsigned kDomain = offsetof(seccomp_data, args[0]) + kLow;
  constexpr unsigned kType = offsetof(seccomp_data, args[1]) + kLow;
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 7),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kDomain),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET6, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kType),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0xf),  // the type without SOCK_CLOEXEC and SOCK_NONBLOCK
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SOCK_DGRAM, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  return tqtest::install_seccomp_filter(code, sizeof code / sizeof code[0]);
}

const char *udp_filter_unavailable() {
  return tqtest::seccomp_unavailable(
      [] { return refuse_udp_sockets() && socket(AF_INET, SOCK_DGRAM, 0) < 0 && errno == EACCES; });
}

// Where it can, in a network namespace of its own: a port just found free on the shared loopback
// may be taken by a test running beside this one before it is checked again.
void on_private_loopback(const std::function<void()> &body) {
  if (tqtest::netns_available())
    tqtest::in_netns(body);
  else
    body();
}

}  // namespace

TEST(CheckPort, InUseWhenEitherProtocolHoldsThePort) {
  on_private_loopback([] {
    const int fds = tqtest::open_fd_count();
    int tcp_port = 0, udp_port = 0, free_port = 0;
    {
      const tq::UniqueFd tcp = bound_on_loopback(SOCK_STREAM, tcp_port);
      const tq::UniqueFd udp = bound_on_loopback(SOCK_DGRAM, udp_port);
      ASSERT_TRUE(tcp && udp);
      EXPECT_EQ(check_port(tcp_port), 1) << "TCP listener bound, UDP free";
      EXPECT_EQ(check_port(udp_port), 1) << "UDP bound, TCP free";
      // The port number is taken as its low 16 bits.
      EXPECT_EQ(check_port(tcp_port + 65536), 1);
    }
    // A UDP port just released has no lingering state.
    { const tq::UniqueFd udp = bound_on_loopback(SOCK_DGRAM, free_port); }
    EXPECT_EQ(check_port(free_port), 0);
    EXPECT_EQ(tqtest::open_fd_count(), fds);
  });
}

TEST(GetPort, FreeRandomPortsInRange) {
  on_private_loopback([] {
    std::srand(42);
    const int first = std::rand();
    std::srand(42);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
      const int port = get_port();
      ASSERT_GE(port, 1025);
      ASSERT_LE(port, 65534);
      EXPECT_EQ(check_port(port), 0) << port;
      seen.insert(port);
    }
    EXPECT_GE(seen.size(), 190U) << "calls in the same second must not repeat the same port";
    EXPECT_EQ(std::rand(), first) << "the host's rand sequence is left alone";
  });
}

TEST(CheckPort, AUdpSocketThatCannotBeMadeIsNoFreePort) {
  if (const char *why = udp_filter_unavailable()) GTEST_SKIP() << why;
  tqtest::in_child([] {
    const int port = get_port();  // free for both before the filter
    ASSERT_GT(port, 0);
    ASSERT_TRUE(refuse_udp_sockets());
    EXPECT_EQ(check_port(port), 1);
    EXPECT_EQ(get_port(), -1);
  });
}

TEST(GetPort, GivesUpWhenNoSocketCanBeMade) {
  tqtest::in_child([] {
    // With no descriptor left every probe reports its candidate as in use.
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    const rlimit none{0, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const int in_use = check_port(40000);
    const int port = get_port();
    // The sanitizers' own reports need descriptors.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_EQ(in_use, 1);
    EXPECT_EQ(port, -1);
  });
}
