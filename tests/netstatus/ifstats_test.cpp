#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <tq-utils.h>

#include <cstring>
#include <string>

#include "support/emulator.h"
#include "support/fixture.h"
#include "support/netns_sandbox.h"

namespace {

constexpr uint64_t kUnset = 0xdeadbeefULL;

struct Stats {
  char addr[16] = "untouched";
  char mask[16] = "untouched";
  uint64_t rx = kUnset;
  uint64_t tx = kUnset;
  int query(const char *ifname) { return get_ifstats_by_ifname(ifname, addr, mask, &rx, &tx); }
};

// Sends `bytes` of UDP payload over loopback to a socket of our own.
void loop_traffic(size_t bytes) {
  const tq::UniqueFd rx(socket(AF_INET, SOCK_DGRAM, 0));
  const tq::UniqueFd tx(socket(AF_INET, SOCK_DGRAM, 0));
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(rx.get(), reinterpret_cast<sockaddr *>(&sa), sizeof sa), 0);
  socklen_t len = sizeof sa;
  getsockname(rx.get(), reinterpret_cast<sockaddr *>(&sa), &len);
  const std::string payload(bytes, 'x');
  ASSERT_EQ(sendto(tx.get(), payload.data(), payload.size(), 0, reinterpret_cast<sockaddr *>(&sa), sizeof sa),
            static_cast<ssize_t>(bytes));
}

TEST(InterfaceStats, LoopbackAddressMaskAndCounters) {
  TQ_NEED_NETNS();
  if (const char *why = tqtest::interface_list_unreadable()) GTEST_SKIP() << why;
  tqtest::in_netns([] {
    loop_traffic(1000);
    Stats s;
    EXPECT_EQ(s.query("lo"), 0);
    EXPECT_STREQ(s.addr, "127.0.0.1");
    EXPECT_STREQ(s.mask, "255.0.0.0");
    // Every byte sent over loopback is also received on it.
    EXPECT_GE(s.rx, 1000U);
    EXPECT_EQ(s.rx, s.tx);
    EXPECT_EQ(get_ifstats_by_ifname("lo", nullptr, nullptr, nullptr, nullptr), 0);

    Stats missing;
    EXPECT_EQ(missing.query("nosuch0"), -1);
    EXPECT_STREQ(missing.addr, "untouched");
    EXPECT_STREQ(missing.mask, "untouched");
    EXPECT_EQ(missing.rx, kUnset);
    EXPECT_EQ(missing.tx, kUnset);
    EXPECT_EQ(get_ifstats_by_ifname(nullptr, nullptr, nullptr, nullptr, nullptr), -1);
  });
}

TEST(InterfaceStats, InterfaceWithoutIpv4AddressGivesItsLinkCountersOnly) {
  TQ_NEED_NETNS();
  if (const char *why = tqtest::interface_list_unreadable()) GTEST_SKIP() << why;
  tqtest::in_netns([] {
    tqtest::run_ip("tuntap add dev tqbare0 mode tap");  // a tap has a link address, so a link entry
    tqtest::run_ip("link set tqbare0 up");
    Stats s;
    EXPECT_EQ(s.query("tqbare0"), 0);
    EXPECT_STREQ(s.addr, "untouched");
    EXPECT_STREQ(s.mask, "untouched");
    EXPECT_EQ(s.rx, 0U);
    EXPECT_EQ(s.tx, 0U);
  });
}

// A tun device is point-to-point and has no PPP driver behind it, so the statistics files
// (here the board's, holding counts past 4 GiB) must stand in. Having no link address, it has
// no link entry to give counters of its own.
TEST(InterfaceStats, PointToPointWithoutPppDriverFallsBackToTheStatisticsFiles) {
  TQ_NEED_NETNS();
  if (const char *why = tqtest::interface_list_unreadable()) GTEST_SKIP() << why;
  tqtest::in_netns([] {
    tqtest::run_ip("tuntap add dev tqppp0 mode tun");
    tqtest::run_ip("addr add 10.64.0.1 peer 10.64.0.2 dev tqppp0");
    tqtest::run_ip("link set tqppp0 up");
    const tqtest::Board board;
    board.write("/sys/class/net/tqppp0/statistics/tx_bytes", "5000000000\n");
    board.write("/sys/class/net/tqppp0/statistics/rx_bytes", "6000000001\n");
    const tqtest::UseBoard use(board);

    Stats s;
    EXPECT_EQ(s.query("tqppp0"), 0);
    EXPECT_STREQ(s.addr, "10.64.0.1");
    EXPECT_STREQ(s.mask, "255.255.255.255");
    EXPECT_EQ(s.rx, 6000000001ULL);
    EXPECT_EQ(s.tx, 5000000000ULL);

    // Without tx_bytes neither file is taken.
    board.remove("/sys/class/net/tqppp0/statistics/tx_bytes");
    Stats without_tx;
    EXPECT_EQ(without_tx.query("tqppp0"), 0);
    EXPECT_STREQ(without_tx.addr, "10.64.0.1");
    EXPECT_EQ(without_tx.rx, kUnset);
    EXPECT_EQ(without_tx.tx, kUnset);
  });
}

}  // namespace
