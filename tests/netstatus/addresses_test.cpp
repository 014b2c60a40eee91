/*
 * Checks the lookups that give an interface's gateway or address, for IPv4 and IPv6. The gateway
 * and IPv6 address tests write kernel tables as text onto a Board and bring it into force with
 * UseBoard, so the lookups parse known records; the IPv4 address test asks the real kernel inside
 * a network namespace. Each test runs a table of cases in which a null expected string means that
 * the lookup must fail and leave its outputs as they were.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/netns_sandbox.h"

namespace {

// Put in a buffer before the call; finding it afterwards proves that a failed lookup wrote
// nothing. With its terminator it takes 10 bytes, so it fits the 16-byte buffers too.
constexpr const char *kUntouched = "untouched";

// The two zeros after the flags are RefCnt and Use, and the three after the mask are MTU, Window
// and IRTT, in the order of the header in kernel_routes().
std::string route(const char *ifname, const char *destination, const char *gateway, const char *flags,
                  const char *metric, const char *mask) {
  return std::string(ifname) + "\t" + tqtest::kernel_hex(destination) + "\t" + tqtest::kernel_hex(gateway) + "\t" +
         flags + "\t0\t0\t" + metric + "\t" + tqtest::kernel_hex(mask) + "\t0\t0\t0\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n";
}

// Records as the kernel writes them (tabs and padding included).
std::string kernel_routes() {
  // Flags 0003 mean up and through a gateway, 0001 up and directly connected. The default route of
  // eth0 comes after a subnet route with another gateway, so the order of the records decides the
  // answer for eth0.
  return "Iface\tDestination\tGateway "
         "\tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n" +
         route("eth1", "0.0.0.0", "192.168.1.1", "0003", "0", "0.0.0.0") +
         route("eth1", "192.168.1.0", "0.0.0.0", "0001", "0", "255.255.255.0") +
         route("eth0", "10.0.16.0", "10.0.1.254", "0003", "0", "255.255.255.0") +
         route("eth0", "0.0.0.0", "10.0.1.1", "0003", "10", "0.0.0.0") +
         route("br-lan", "192.168.8.0", "0.0.0.0", "0001", "0", "255.255.255.0");
}

TEST(Gateway, FirstRouteOfTheInterfaceThatHasAGateway) {
  const tqtest::Board board;
  board.write("/proc/net/route", kernel_routes());
  const tqtest::UseBoard use(board);
  // "eth" is only the start of real names and "Iface" is the first word of the header line;
  // neither may be taken for an interface.
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"eth1", "192.168.1.1"}, {"eth0", "10.0.1.254"},  // listed before the default route
      {"br-lan", nullptr},                              // routes without a gateway only
      {"eth", nullptr},        {"Iface", nullptr},
  };
  for (const auto &[ifname, gateway] : cases) {
    char buf[16];
    std::strcpy(buf, kUntouched);
    EXPECT_EQ(get_gateway_by_ifname(ifname, buf), gateway ? 0 : -1) << ifname;
    EXPECT_STREQ(buf, gateway ? gateway : kUntouched) << ifname;
  }
  // The table is still there for the two null arguments, so those failures come from the
  // arguments; it is removed only for the last call.
  char buf[16] = "";
  EXPECT_EQ(get_gateway_by_ifname(nullptr, buf), -1);
  EXPECT_EQ(get_gateway_by_ifname("eth1", nullptr), -1);
  board.remove("/proc/net/route");
  EXPECT_EQ(get_gateway_by_ifname("eth1", buf), -1);
}

TEST(Ipv6Address, FirstAddressOfTheRequestedScope) {
  const tqtest::Board board;
  // The numbers are hexadecimal: prefix length 40 is /64, 38 is /56 and 80 is /128. The scope
  // follows it: 20 is link-local, 00 global, 10 host. Of the two link-local records of eth0, the
  // first must win.
  board.write("/proc/net/if_inet6",
              "fe80000000000000021122fffe334455 03 40 20 80     eth0\n"
              "20010db8000000000000000000000001 03 40 00 00     eth0\n"
              "fe80000000000000000000000000abcd 03 40 20 80     eth0\n"
              "20010db8000000010000000000000002 1a3 38 00 00     wan6\n"
              "00000000000000000000000000000001 01 80 10 80       lo\n");
  const tqtest::UseBoard use(board);
  struct Case {
    const char *ifname;
    int scope;
    const char *address;
    unsigned int prefix;
  };
  const std::vector<Case> cases = {
      {"eth0", 0x20, "fe80::211:22ff:fe33:4455", 64},
      {"eth0", 0x00, "2001:db8::1", 64},
      {"wan6", 0x00, "2001:db8:0:1::2", 56},  // interface index past 255 takes three digits
      {"lo", 0x10, "::1", 128},
      {"lo", 0x00, nullptr, 0},
      {"eth1", 0x00, nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.ifname) + " scope " + std::to_string(c.scope));
    char buf[46];
    std::strcpy(buf, kUntouched);
    // No prefix length exceeds 128, so 999 can only be left over from here.
    unsigned int prefix = 999;
    EXPECT_EQ(get_ipaddrv6_by_ifname(c.ifname, buf, &prefix, c.scope), c.address ? 0 : -1);
    EXPECT_STREQ(buf, c.address ? c.address : kUntouched);
    EXPECT_EQ(prefix, c.address ? c.prefix : 999U);
  }
  char buf[46] = "";
  // The prefix pointer is optional: null there still gives success, unlike a null name.
  EXPECT_EQ(get_ipaddrv6_by_ifname("eth0", buf, nullptr, 0), 0);
  EXPECT_EQ(get_ipaddrv6_by_ifname(nullptr, buf, nullptr, 0), -1);
}

// A default route needs both an all-zero destination and prefix length 00. The first tun0 record
// has length 01 and must be passed over, or the answer would be fe80::9. An all-zero next hop, as
// for wwan0, still counts as found and reads "::".
TEST(Ipv6Gateway, NextHopOfTheInterfaceDefaultRoute) {
  const std::string zero(32, '0');
  // Metric, reference count, use count and flags, in hexadecimal; flags 3 are up and gateway.
  const std::string tail = " 00000400 00000001 00000000 00000003 ";
  const tqtest::Board board;
  board.write("/proc/net/ipv6_route", "20010db8000000000000000000000000 40 " + zero + " 00 " + zero + tail +
                                          "    eth0\n" + zero + " 00 " + zero + " 00 fe800000000000000000000000000001" +
                                          tail + "    eth1\n" + zero + " 00 " + zero +
                                          " 00 fe80000000000000021122fffe334455" + tail + "    eth0\n" + zero + " 01 " +
                                          zero + " 00 fe800000000000000000000000000009" + tail + "    tun0\n" + zero +
                                          " 00 " + zero + " 00 fe80000000000000000000000000000a" + tail + "    tun0\n" +
                                          zero + " 00 " + zero + " 00 " + zero + tail + "   wwan0\n");
  const tqtest::UseBoard use(board);
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"eth0", "fe80::211:22ff:fe33:4455"},
      {"eth1", "fe80::1"},
      {"tun0", "fe80::a"},  // ::/1 is not the default route
      {"wwan0", "::"},
      {"eth2", nullptr},
  };
  for (const auto &[ifname, gateway] : cases) {
    char buf[46];
    std::strcpy(buf, kUntouched);
    EXPECT_EQ(get_gatewayv6_by_ifname(ifname, buf), gateway ? 0 : -1) << ifname;
    EXPECT_STREQ(buf, gateway ? gateway : kUntouched) << ifname;
  }
}

TEST(Ipv4Address, AskedOfTheKernelAndWrittenOnlyWhenItFits) {
  TQ_NEED_NETNS();
  tqtest::in_netns([] {
    tqtest::run_ip("tuntap add dev tqbare0 mode tun");
    struct Case {
      const char *ifname;
      unsigned int size;
      const char *expected;
    };
    const std::vector<Case> cases = {
        {"lo", 16, "127.0.0.1"}, {"lo", 10, "127.0.0.1"}, {"lo", 9, ""},  // does not fit
        {"tqbare0", 16, ""},                                              // no IPv4 address
        {"nosuch0", 16, ""},
    };
    for (const Case &c : cases) {
      char buf[16] = "";
      EXPECT_EQ(tq_get_ip_by_ifname(c.ifname, buf, c.size), 0) << c.ifname << " size " << c.size;
      EXPECT_STREQ(buf, c.expected) << c.ifname << " size " << c.size;
    }
    char buf[16] = "";
    EXPECT_EQ(tq_get_ip_by_ifname(nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(tq_get_ip_by_ifname("lo", nullptr, 16), -1);
  });
}

}  // namespace
