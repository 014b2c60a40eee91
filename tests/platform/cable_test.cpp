#include <gtest/gtest.h>
#include <tq-utils.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform_board.h"
#include "support/fixture.h"

namespace {

using tqtest::Models;
using Calls = std::vector<std::string>;

// Models that share one outcome. An empty expected list means that no tool may run and that the
// check answers 0.
struct Row {
  Models models;
  Calls expected;  // what the stand-in tools were asked
};

// Link up on every probe, so a 1 proves the expected command's output was read.
void link_up_tools(const tqtest::Board &board) {
  // Both tools are installed, so a check that picks the wrong one shows up in the recorded calls.
  board.tool("swconfig", "echo 'Port 0:'; echo '	link:up speed:1000baseT full-duplex'");
  board.tool("ethtool", "echo 'Settings for x:'; echo '	Link detected: yes'");
}

// Uses a new board for each model, so that calls do not add up from one to the next. An empty
// wan_node leaves the WAN node out altogether.
void check_rows(const std::vector<Row> &rows, int (*check)(), const std::string &wan_node) {
  for (const Row &row : rows) {
    for (const std::string &model : row.models) {
      SCOPED_TRACE("model '" + model + "'");
      tqtest::Board board;
      tqtest::set_model(board, model);
      if (!wan_node.empty()) board.hw("wan", wan_node + "\n");
      link_up_tools(board);
      tqtest::on_board(board, [&] { EXPECT_EQ(check(), row.expected.empty() ? 0 : 1); });
      EXPECT_EQ(board.calls(), row.expected);
    }
  }
}

// Gives the two WANs different kinds of port: the first is port 4 of switch1, which swconfig
// reads, the second the interface eth3, which ethtool reads.
const char kGswMap[] =
    "config port\n\toption mode 'wan'\n\toption wan_type 'wan'\n\toption type 'gsw'\n\toption switch 'switch1'\n"
    "\toption port '4'\n"
    "config port\n\toption mode 'wan'\n\toption wan_type 'secondwan'\n\toption type 'eth'\n\toption port 'eth3'\n";

// A model without an entry falls back to ethtool on the interface named by the WAN node. Names
// must match in full and in case: "PK83" is not "pk83", and "pk86" is not "pk86-v2".
TEST(WanCable, ModelTable) {
  check_rows(
      {
          {{"pk83", "pk91", "dn30", "pk86-v2", "ty12", "fu23", "fu24"}, {"swconfig dev switch0 port 0 show"}},
          {{"zd24"}, {"swconfig dev switch0 port 1 show"}},
          {{"dn32"}, {"swconfig dev switch0 port 5 show"}},
          {{"kj43"}, {"swconfig dev switch1 port 1 show"}},
          {{"pk84", "PK83", "pk86", "vy52-x"}, {"ethtool eth0"}},
          {{""}, {"ethtool eth0"}},
      },
      platform_check_wan_cable, "eth0");
}

// There is no fallback here: a model without an entry runs nothing and gets 0, although the WAN
// node names eth0. pk83 has an entry for the first WAN only.
TEST(SecondWanCable, ModelTable) {
  check_rows(
      {
          {{"dn38", "dn34", "dn33", "vy53", "fu25", "pk88", "vy51"}, {"ethtool eth1"}},
          {{"dn37v2"}, {"ethtool eth0"}},
          {{"wz71"}, {"ethtool lan"}},
          {{"pk90", "vy55"}, {"ethtool lan1"}},
          {{"kj43"}, {"swconfig dev switch1 port 2 show"}},
          {{"vy57", "vy56"}, {"swconfig dev switch1 port 7 show"}},
          {{"pk89"}, {"swconfig dev switch0 port 0 show"}},
          {{"pk84", "DN38", "pk83"}, {}},
          {{""}, {}},
      },
      platform_check_secondwan_cable, "eth0");
}

// Two ways to reach 0: without a WAN node there is no interface to ask about and nothing runs,
// while with a link that is down the tool does run and its output decides.
TEST(WanCable, WithoutWanNodeOrLinkAnswersZero) {
  check_rows({{{"pk84", ""}, {}}}, platform_check_wan_cable, "");
  tqtest::Board board;
  tqtest::set_model(board, "pk83");
  board.tool("swconfig", "echo '	link:down'");
  tqtest::on_board(board, [] { EXPECT_EQ(platform_check_wan_cable(), 0); });
  EXPECT_EQ(board.calls(), Calls{"swconfig dev switch0 port 0 show"});
}

// For vy52 the map's type selects the tool: gsw leads to swconfig with the switch and port, eth to
// ethtool with the port as interface name. An unknown switch such as switch7 is treated as
// switch0, but a missing port means that nothing runs.
TEST(PortMapCable, Vy52FollowsTheMap) {
  struct Case {
    std::string map;
    int (*check)();
    Calls expected;
  };
  const std::string gsw_wan = "config port\n\toption mode 'wan'\n\toption wan_type 'wan'\n\toption type 'gsw'\n";
  const std::vector<Case> cases = {
      {kGswMap, platform_check_wan_cable, {"swconfig dev switch1 port 4 show"}},
      {kGswMap, platform_check_secondwan_cable, {"ethtool eth3"}},
      {gsw_wan + "\toption switch 'switch0'\n\toption port '3'\n",
       platform_check_wan_cable,
       {"swconfig dev switch0 port 3 show"}},
      {gsw_wan + "\toption switch 'switch7'\n\toption port '3'\n",
       platform_check_wan_cable,
       {"swconfig dev switch0 port 3 show"}},
      {gsw_wan + "\toption switch 'switch1'\n", platform_check_wan_cable, {}},  // no port
      {"", platform_check_wan_cable, {}},
      {kGswMap, platform_check_usbwan_cable, {}},  // the map plays no part for USB WAN
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.map);
    tqtest::Board board;
    tqtest::set_model(board, "vy52");
    // Present in every case, so the empty call lists also show that vy52 does not fall back to
    // this node when the map gives no port.
    board.hw("wan", "eth0\n");
    if (!c.map.empty()) board.uci("eth_ports_config_map", c.map);
    link_up_tools(board);
    tqtest::on_board(board, [&] { EXPECT_EQ(c.check(), c.expected.empty() ? 0 : 1); });
    EXPECT_EQ(board.calls(), c.expected);
  }
}

// These values become part of a command, so a gsw port must be a plain number and an eth port a
// proper interface name. Anything else must give 0 with no tool run and no PWNED file created.
TEST(PortMapCable, ValuesThatAreNotPortsOrInterfacesRunNothing) {
  const std::vector<std::string> gsw_ports = {"1; touch PWNED", "1 2", "$(touch PWNED)", "-1", "", "1\ttouch"};
  // Besides shell characters and blanks, the list has a name of 18 characters, above the limit of
  // 15, and one that starts with a non-ASCII letter.
  const std::vector<std::string> ifnames = {"eth1;touch PWNED",   "eth1 -s",    "a|b", "eth0`x`",
                                            "averyveryverylong0", "\xc3\xa9th0"};
  std::vector<std::string> maps;
  for (const auto &p : gsw_ports)
    maps.push_back(
        "config port\n\toption mode 'wan'\n\toption wan_type 'wan'\n\toption type 'gsw'\n"
        "\toption switch 'switch0'\n\toption port '" +
        p + "'\n");
  for (const auto &n : ifnames)
    maps.push_back(
        "config port\n\toption mode 'wan'\n\toption wan_type 'wan'\n\toption type 'eth'\n"
        "\toption port '" +
        n + "'\n");
  for (const std::string &map : maps) {
    SCOPED_TRACE(map);
    tqtest::Board board;
    tqtest::set_model(board, "vy52");
    board.uci("eth_ports_config_map", map);
    link_up_tools(board);
    tqtest::on_board(board, [&] {
      // A relative "touch PWNED" would then create its file in the board's root, where the access
      // check looks for it.
      EXPECT_EQ(chdir(board.root().c_str()), 0);
      EXPECT_EQ(platform_check_wan_cable(), 0);
    });
    EXPECT_EQ(board.calls(), Calls{});
    EXPECT_NE(access(board.path("PWNED").c_str(), F_OK), 0);
  }
  // The hardware tree's WAN name is checked the same way.
  tqtest::Board board;
  tqtest::set_model(board, "pk84");
  board.hw("wan", "eth0;touch PWNED\n");
  link_up_tools(board);
  tqtest::on_board(board, [&] {
    EXPECT_EQ(chdir(board.root().c_str()), 0);
    EXPECT_EQ(platform_check_wan_cable(), 0);
  });
  EXPECT_EQ(board.calls(), Calls{});
  EXPECT_NE(access(board.path("PWNED").c_str(), F_OK), 0);
}

// An interface name can come from the WAN node, the port map or a sysfs directory, and the same
// rule must hold for all three. Each name is tried with each source: an accepted one must reach
// ethtool unchanged, a rejected one must run nothing.
TEST(EthtoolCables, InterfaceNamesFromEverySourceAreCheckedFirst) {
  struct Source {
    const char *what;
    void (*put)(const tqtest::Board &, const std::string &name);
    int (*check)();
  };
  const Source sources[] = {
      {"wan node",
       [](const tqtest::Board &b, const std::string &n) {
         tqtest::set_model(b, "pk84");  // outside the cable table: the node names the port
         b.hw("wan", n + "\n");
       },
       platform_check_wan_cable},
      {"port map",
       [](const tqtest::Board &b, const std::string &n) {
         tqtest::set_model(b, "vy52");
         b.uci("eth_ports_config_map",
               "config port\n\toption mode 'wan'\n\toption wan_type 'wan'\n"
               "\toption type 'eth'\n\toption port '" +
                   n + "'\n");
       },
       platform_check_wan_cable},
      {"USB WAN",
       [](const tqtest::Board &b, const std::string &n) {
         tqtest::set_model(b, "pk84");
         b.hw("usb-otg", "true\n");
         // The name under test is a directory name here, since a USB adapter is found by the
         // uevent file below its interface.
         b.write("/sys/class/net/" + n + "/device/uevent",
                 "DEVTYPE=usb_interface\nDRIVER=r8152\nPRODUCT=bda/8152/3000\n");
       },
       platform_check_usbwan_cable},
  };
  const struct {
    std::string name;
    bool runs;
  } names[] = {
      {"eth0", true},
      {"eth0-1.5", true},
      {"abcdefghijklmno", true},    // 15 bytes: the longest name the kernel keeps
      {"abcdefghijklmnop", false},  // 16
      {"-s", false},                // would reach ethtool as an option
      {"--flash", false},
  };
  for (const Source &source : sources) {
    for (const auto &n : names) {
      SCOPED_TRACE(std::string(source.what) + " '" + n.name + "'");
      tqtest::Board board;
      source.put(board, n.name);
      link_up_tools(board);
      tqtest::on_board(board, [&] { EXPECT_EQ(source.check(), n.runs ? 1 : 0); });
      EXPECT_EQ(board.calls(), n.runs ? Calls{"ethtool " + n.name} : Calls{});
    }
  }
}

// The uevent file exists in both rounds and only its content differs, so an interface that is
// merely present on USB does not count as an adapter.
TEST(UsbWanCable, AdapterLinkOrNothing) {
  for (const bool adapter : {true, false}) {
    SCOPED_TRACE(adapter ? "adapter" : "none");
    tqtest::Board board;
    tqtest::set_model(board, "pk84");
    board.hw("usb-otg", "true\n");
    board.write("/sys/class/net/usb0/device/uevent",
                adapter ? "DEVTYPE=usb_interface\nDRIVER=r8152\nPRODUCT=bda/8152/3000\n" : "DRIVER=usb\n");
    link_up_tools(board);
    tqtest::on_board(board, [&] { EXPECT_EQ(platform_check_usbwan_cable(), adapter ? 1 : 0); });
    EXPECT_EQ(board.calls(), adapter ? Calls{"ethtool usb0"} : Calls{});
  }
}

}  // namespace
