/*
 * Checks get_net_status() against tracked addresses on loopback that accept, refuse or stay
 * silent, and checks that without a tracked address no socket is created. The tests run in a
 * network namespace, with the addresses written to the board's tqconfig. To judge waiting without
 * relying on the clock alone, a replacement poll() notes each call's time limit and result while
 * recorded_polls points to a list.
 */
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <tq-utils.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "netstatus/echo_fixture.h"
#include "support/fixture.h"
#include "support/netns_sandbox.h"
#include "support/seccomp_filter.h"

namespace {

// The waits of the library's probes on the thread that records them: each poll's time limit and
// whether it ran out. What a probe waited for, counted, whatever the machine's load.
struct PollCall {
  // A result of 0 means that the time limit ran out with no descriptor ready.
  int timeout_ms, result;
};
// Null means no recording. Being thread_local, it leaves polls on other threads out of the list
// and needs no lock.
thread_local std::vector<PollCall> *recorded_polls = nullptr;

}  // namespace

// Takes the place of the C library's poll(), so it needs C linkage and must stay outside the
// unnamed namespace. It waits through ppoll(), as calling poll() would recurse. A limit of 1500 ms
// becomes 1 s and 500000000 ns; a negative one becomes a null pointer, which waits without limit.
extern "C" int poll(pollfd *fds, nfds_t count, int timeout_ms) {
  timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  const int result = ppoll(fds, count, timeout_ms < 0 ? nullptr : &limit, nullptr);
  if (recorded_polls != nullptr) recorded_polls->push_back({timeout_ms, result});
  return result;
}

namespace {

using namespace netstatus_test;

// From here on, creating a socket kills the process with SIGSYS.
bool forbid_sockets() {
  // Loads the system call number and compares it with socket's: on a match the next statement
  // traps, otherwise one statement is skipped and the call is allowed.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  return tqtest::install_seccomp_filter(filter, sizeof filter / sizeof filter[0]);
}

TEST(NetStatus, NoTrackedAddressMeansOfflineWithoutOpeningASocket) {
  TQ_NEED_NETNS();
  if (const char *why = tqtest::seccomp_unavailable(forbid_sockets)) GTEST_SKIP() << why;
  const std::vector<std::pair<const char *, const char *>> configs = {
      {"no configuration store", nullptr},
      {"option absent", "config general 'general'\n"},
      {"option empty", "config general 'general'\n\toption track_ip ''\n"},
      {"only blanks", "config general 'general'\n\toption track_ip '    '\n"},
  };
  for (const auto &[what, config] : configs) {
    SCOPED_TRACE(what);
    tqtest::in_netns([text = config] {
      const tqtest::Board board;
      board.mkdir("/tmp");
      if (text != nullptr) board.uci("tqconfig", text);
      const tqtest::UseBoard use(board);
      // A seccomp filter cannot be taken off again, so it goes in last, once the board is ready,
      // and anew inside each sandbox run.
      ASSERT_TRUE(forbid_sockets());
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
      int waited_out;  // probes that ran out of time: the silent addresses
    };
    // Each address has 9 characters. With 45 blanks the option is 9 + 45 + 9 = 63 long and fits;
    // with 46 the last digit is cut off, leaving "127.0.0.", which is no address.
    const std::vector<Case> cases = {
        {"127.0.0.1", 1, 0},
        {"127.0.0.3", 0, 0},
        {"127.0.0.3 127.0.0.1", 1, 0},
        {"   127.0.0.3     bogus  127.0.0.1 ", 1, 0},
        {"127.0.0.2", 0, 1},
        {"127.0.0.2 127.0.0.1", 1, 1},
        // Only 63 characters of the option count.
        {"127.0.0.3" + std::string(45, ' ') + "127.0.0.1", 1, 0},
        {"127.0.0.3" + std::string(46, ' ') + "127.0.0.1", 0, 0},
    };
    const int fds_before = tqtest::open_fd_count();
    for (const Case &c : cases) {
      SCOPED_TRACE("track_ip '" + c.addresses + "'");
      track(board, c.addresses);
      std::vector<PollCall> polls;
      const auto start = std::chrono::steady_clock::now();
      recorded_polls = &polls;
      EXPECT_EQ(get_net_status(), c.online);
      // Must be reset before polls goes out of scope, or a later poll() would write through a
      // dangling pointer.
      recorded_polls = nullptr;
      int waited_out = 0;
      for (const PollCall &p : polls) {
        EXPECT_LE(p.timeout_ms, 1000) << "a probe waits one second at the most";
        EXPECT_GE(p.timeout_ms, 0);
        waited_out += p.result == 0;
      }
      EXPECT_EQ(waited_out, c.waited_out);
      // Load can only lengthen a wait: a silent address takes its whole second.
      EXPECT_GE(seconds_since(start), c.waited_out * 0.9);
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
    // dup() returns the lowest free number, so this fills every gap up to 1100 and the probe's
    // socket must get a number above 1023, the highest an fd_set holds. Without the ASSERT, a
    // failing dup() would loop forever.
    while (held.empty() || held.back().get() < 1100) {
      held.emplace_back(dup(0));
      ASSERT_TRUE(held.back());
    }
    EXPECT_EQ(get_net_status(), 1);
  });
}

}  // namespace
