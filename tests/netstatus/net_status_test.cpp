#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <tq-utils.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/http_responder.h"
#include "support/netns_sandbox.h"

namespace {

using tqtest::HttpReply;
using tqtest::HttpResponder;

void track(const tqtest::Board &board, const std::string &addresses) {
  board.uci("tqconfig", "config general 'general'\n\toption track_ip '" + addresses + "'\n");
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// From here on, creating a socket kills the process with SIGSYS.
void forbid_sockets() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog prog{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  ASSERT_EQ(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
  ASSERT_EQ(prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog), 0);
}

// Port 53 in the namespace: 127.0.0.1 takes connections, 127.0.0.2 never answers, 127.0.0.3 refuses.
struct Port53 {
  tq::UniqueFd listening = tqtest::listen_tcp("127.0.0.1", 53);
  tqtest::SilentListener silent{"127.0.0.2", 53};
};

TEST(NetStatus, NoTrackedAddressMeansOfflineWithoutOpeningASocket) {
  TQ_NEED_NETNS();
  const std::vector<std::pair<const char *, const char *>> configs = {
      {"no configuration store", nullptr},
      {"option absent", "config general 'general'\n"},
      {"option empty", "config general 'general'\n\toption track_ip ''\n"},
      {"only blanks", "config general 'general'\n\toption track_ip '    '\n"},
  };
  for (const auto &[what, config] : configs) {
    SCOPED_TRACE(what);
    tqtest::in_netns([config = config] {
      const tqtest::Board board;
      board.mkdir("/tmp");
      if (config != nullptr) board.uci("tqconfig", config);
      const tqtest::UseBoard use(board);
      forbid_sockets();
      EXPECT_EQ(get_net_status(), 0);
      char ip[32] = "";
      get_public_ip(ip, sizeof ip);
      EXPECT_STREQ(ip, "");
    });
  }
}

TEST(NetStatus, TrackedAddressesAreTriedInTurnWithOneSecondForEachSilentOne) {
  TQ_NEED_NETNS();
  tqtest::in_netns([] {
    const Port53 port53;
    const tqtest::Board board;
    const tqtest::UseBoard use(board);
    struct Case {
      std::string addresses;
      int online;
      double min_s, max_s;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1", 1, 0, 0.5},
        {"127.0.0.3", 0, 0, 0.5},
        {"127.0.0.3 127.0.0.1", 1, 0, 0.5},
        {"   127.0.0.3     bogus  127.0.0.1 ", 1, 0, 0.5},
        {"127.0.0.2", 0, 0.9, 2.0},
        {"127.0.0.2 127.0.0.1", 1, 0.9, 2.0},
        // Only 63 characters of the option count.
        {"127.0.0.3" + std::string(45, ' ') + "127.0.0.1", 1, 0, 0.5},
        {"127.0.0.3" + std::string(46, ' ') + "127.0.0.1", 0, 0, 0.5},
    };
    const int fds_before = tqtest::open_fd_count();
    for (const Case &c : cases) {
      SCOPED_TRACE("track_ip '" + c.addresses + "'");
      track(board, c.addresses);
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(get_net_status(), c.online);
      const double took = seconds_since(start);
      EXPECT_GE(took, c.min_s);
      EXPECT_LT(took, c.max_s);
    }
    EXPECT_EQ(tqtest::open_fd_count(), fds_before);
  });
}

TEST(NetStatus, WorksWhenTheProcessHoldsMoreThan1024Descriptors) {
  TQ_NEED_NETNS();
  tqtest::in_netns([] {
    const Port53 port53;
    const tqtest::Board board;
    track(board, "127.0.0.1");
    const tqtest::UseBoard use(board);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = 4096;
    if (limit.rlim_max < limit.rlim_cur) limit.rlim_max = limit.rlim_cur;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<tq::UniqueFd> held;
    while (held.empty() || held.back().get() < 1100) {
      held.emplace_back(dup(0));
      ASSERT_TRUE(held.back());
    }
    EXPECT_EQ(get_net_status(), 1);
  });
}

// The echo endpoints this build asks, as loopback ports with their paths.
struct EchoEndpoint {
  uint16_t port;
  std::string path;
};
std::vector<EchoEndpoint> loopback_echo_endpoints() {
  std::vector<EchoEndpoint> endpoints;
  std::istringstream in(TQ_TEST_ECHO_ENDPOINTS);
  for (std::string entry; in >> entry;) {
    const std::string prefix = "127.0.0.1:";
    if (entry.rfind(prefix, 0) != 0) return {};
    const size_t slash = entry.find('/');
    const std::string port = entry.substr(prefix.size(), slash - prefix.size());
    endpoints.push_back({static_cast<uint16_t>(std::stoi(port)), slash == std::string::npos ? "/" : entry.substr(slash)});
  }
  return endpoints;
}

#define TQ_NEED_LOOPBACK_ECHO()                                                                  \
  do {                                                                                           \
    TQ_NEED_NETNS();                                                                             \
    if (loopback_echo_endpoints().size() != 4)                                                   \
      GTEST_SKIP() << "this build's echo endpoints are not loopback: " << TQ_TEST_ECHO_ENDPOINTS; \
  } while (0)

// Four echo responders answering with the given bodies.
struct EchoServices {
  explicit EchoServices(const std::vector<std::string> &bodies) {
    const std::vector<EchoEndpoint> endpoints = loopback_echo_endpoints();
    for (size_t i = 0; i < endpoints.size(); ++i) {
      const std::string body = bodies[i];
      servers.push_back(std::make_unique<HttpResponder>(
          [body](const std::string &) { return HttpReply::page(200, body); }, endpoints[i].port));
    }
  }
  std::vector<size_t> request_counts() const {
    std::vector<size_t> counts;
    for (const auto &s : servers) counts.push_back(s->requests().size());
    return counts;
  }
  std::vector<std::unique_ptr<HttpResponder>> servers;
};

TEST(PublicIp, FirstLineOfTheFirstReplyThatFitsIsKept) {
  TQ_NEED_LOOPBACK_ECHO();
  struct Case {
    const char *what;
    std::vector<std::string> bodies;
    size_t size;
    std::string expected;
    std::vector<size_t> asked;
  };
  const std::string page = "<html><body>203.0.113.7</body></html>\n";
  const std::vector<Case> cases = {
      {"12 bytes in 13", {"203.0.113.7\n", "10.1.2.3\n", "", ""}, 13, "203.0.113.7\n", {1, 0, 0, 0}},
      {"12 bytes in 12", {"203.0.113.7\n", "10.1.2.3\n", "", ""}, 12, "10.1.2.3\n", {1, 1, 0, 0}},
      {"page skipped", {page, "10.1.2.3", "", ""}, 64, "10.1.2.3", {1, 1, 0, 0}},
      {"30 bytes kept", {std::string(29, '7') + "\n", "10.1.2.3\n", "", ""}, 64, std::string(29, '7') + "\n",
       {1, 0, 0, 0}},
      {"31 bytes skipped", {std::string(30, '7') + "\n", "10.1.2.3\n", "", ""}, 64, "10.1.2.3\n", {1, 1, 0, 0}},
      {"first line only", {"198.51.100.1\nmore\n", "", "", ""}, 64, "198.51.100.1\n", {1, 0, 0, 0}},
      {"last endpoint", {"", "", "", "192.0.2.1\n"}, 64, "192.0.2.1\n", {1, 1, 1, 1}},
      {"nobody answers", {"", "", "", ""}, 64, "", {1, 1, 1, 1}},
  };
  tqtest::in_netns([&] {
    const Port53 port53;
    const tqtest::Board board;
    board.mkdir("/tmp");
    track(board, "127.0.0.1");
    const tqtest::UseBoard use(board);
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      const EchoServices echo(c.bodies);
      std::string buf(c.size, '\0');
      get_public_ip(buf.data(), buf.size());
      EXPECT_EQ(std::string(buf.c_str()), c.expected);
      EXPECT_EQ(echo.request_counts(), c.asked);
    }
    // The scratch file stays with the last reply.
    EXPECT_EQ(board.read("/tmp/pub_ip"), "");
  });
}

TEST(PublicIp, EndpointsAreAskedInOrderWithTheirPathsAndOnlyWhenOnline) {
  TQ_NEED_LOOPBACK_ECHO();
  tqtest::in_netns([] {
    const Port53 port53;
    const tqtest::Board board;
    board.mkdir("/tmp");
    const tqtest::UseBoard use(board);
    const std::vector<EchoEndpoint> endpoints = loopback_echo_endpoints();
    const EchoServices echo({"", "", "", "192.0.2.1\n"});

    track(board, "127.0.0.3");
    char ip[32] = "";
    get_public_ip(ip, sizeof ip);
    EXPECT_STREQ(ip, "");
    EXPECT_EQ(echo.request_counts(), (std::vector<size_t>{0, 0, 0, 0}));

    track(board, "127.0.0.1");
    get_public_ip(nullptr, 32);
    get_public_ip(ip, sizeof ip);
    EXPECT_STREQ(ip, "192.0.2.1\n");
    for (size_t i = 0; i < endpoints.size(); ++i)
      EXPECT_EQ(echo.servers[i]->requests(), std::vector<std::string>{endpoints[i].path}) << "endpoint " << i;
    EXPECT_EQ(board.read("/tmp/pub_ip"), "192.0.2.1\n");
  });
}

}  // namespace
