#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <gtest/gtest.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "support/fixture.h"
#include "support/handles.h"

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

}  // namespace

TEST(CheckPort, InUseWhenEitherProtocolHoldsThePort) {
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
}

TEST(GetPort, FreeRandomPortsInRange) {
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
