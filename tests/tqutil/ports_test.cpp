// Ports and cables: each board's wiring, and a port map edited in a copy of a board.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_tool.h"

namespace {

using tqutil_test::BoardCopy;
using tqutil_test::on_example;
using Result = tqutil_test::Run;

// The exit status carries the answer too: 0 for a link, 1 for none. A role that no port plays,
// such as secondwan on pk84, also reads as "no link" with status 1 and leaves standard error
// empty.
TEST(Board, CableAnswersFollowEachBoardsWiring) {
  // pk84 asks ethtool for its WAN node, kj43 fixed switch ports, vy52 its port map.
  const struct {
    const char *board, *which;
    const char *out;
    int status;
  } cases[] = {
      {"pk84", "wan", "wan: link up\n", 0},
      {"pk84", "secondwan", "secondwan: no link\n", 1},
      {"pk84", "usbwan", "usbwan: no link\n", 1},
      {"kj43", "wan", "wan: link up\n", 0},
      {"kj43", "secondwan", "secondwan: no link\n", 1},
      {"kj43", "usbwan", "usbwan: link up\n", 0},
      {"vy52", "wan", "wan: link up\n", 0},
      {"vy52", "secondwan", "secondwan: no link\n", 1},
      {"vy52", "usbwan", "usbwan: no link\n", 1},
  };
  for (const auto &c : cases) {
    const Result r = on_example(c.board, {"cable", c.which});
    EXPECT_EQ(r.out, c.out) << c.board << " " << c.which;
    EXPECT_EQ(r.status, c.status) << c.board << " " << c.which;
    EXPECT_EQ(r.err, "") << c.board << " " << c.which;
  }
}

// Without the program that reads the link there is no answer, which must not read as "no link".
TEST(Board, CableWithoutItsProgramCannotTell) {
  // Each board is paired with the program that its cable answer depends on.
  const struct { const char *board, *program; } cases[] = {{"pk84", "ethtool"}, {"vy52", "swconfig"}};
  for (const auto &c : cases) {
    const BoardCopy copy(c.board);
    // Removing the board's own program is half of it; the PATH of /nonexistent below keeps an
    // ethtool or swconfig installed on the test machine from answering instead.
    std::filesystem::remove(copy.board().path("/sim-bin/") + c.program);
    const std::string root = copy.board().root();
    const Result text = tqutil_test::run_program(
        tqutil_test::tqutil_command_with_path("/nonexistent", {"--root", root, "cable", "wan"}));
    // Status 3 sets "cannot tell" apart from 0 (link) and 1 (no link), so a script can distinguish
    // them without reading the text.
    EXPECT_EQ(text.status, 3) << c.board;
    EXPECT_EQ(text.out, std::string("wan: cannot tell: ") + c.program + " is not on PATH\n") << c.board;
    EXPECT_EQ(text.err, "") << c.board;
    const Result json = tqutil_test::run_program(
        tqutil_test::tqutil_command_with_path("/nonexistent", {"--root", root, "cable", "wan", "--json"}));
    EXPECT_EQ(json.status, 3) << c.board;
    // The link is null here, not false, and "missing" names the program, so a JSON reader cannot
    // take it for an unplugged cable.
    EXPECT_EQ(json.out, std::string("{\n  \"wan\": null,\n  \"missing\": \"") + c.program + "\"\n}\n") << c.board;
  }
}

// An eth port has no switch and shows "-" in its place, while a gsw port names its switch and the
// port number on it.
TEST(Board, PortRolesFromThePortMap) {
  const struct {
    const char *board, *role;
    const char *out;  // nullptr: no port plays the role
  } cases[] = {
      {"pk84", "wan", "type eth\nswitch -\nport eth1\n"},
      {"pk84", "secondwan", nullptr},
      {"kj43", "wan", "type gsw\nswitch switch1\nport 1\n"},
      {"kj43", "LAN1", "type gsw\nswitch switch1\nport 2\n"},  // by the port's own name
      {"vy52", "secondwan", "type gsw\nswitch switch1\nport 3\n"},
      {"vy52", "lan2", nullptr},  // a LAN port never answers a role
  };
  for (const auto &c : cases) {
    const Result r = on_example(c.board, {"port", c.role});
    if (c.out != nullptr) {
      EXPECT_EQ(r.status, 0) << c.board << " " << c.role << ": " << r.err;
      EXPECT_EQ(r.out, c.out) << c.board << " " << c.role;
    } else {
      // A role that nobody plays fails with status 1 and an empty standard output; the role asked
      // for appears only in the error text.
      EXPECT_EQ(r.status, 1) << c.board << " " << c.role;
      EXPECT_EQ(r.out, "") << c.board << " " << c.role;
      EXPECT_NE(r.err.find(c.role), std::string::npos) << r.err;
    }
  }
}

TEST(Board, ReconfiguredPortMapMovesTheWan) {
  // The section ends in a blank line so that it can stand before or after another one. The cases
  // below use both orders, so the lookup has to go by wan_type, not by position.
  const std::string kSecondWan =
      "config port\n\toption mode 'wan'\n\toption wan_type 'secondwan'\n\toption type 'gsw'\n"
      "\toption switch 'switch1'\n\toption port '4'\n\n";
  // Switch port 4 has a cable and port 3 has none. In the first case "no link" therefore shows
  // that the second WAN on port 4 was not read by mistake, and in the last one that the LAN mode
  // decided, since that port 4 would have answered "link up".
  const struct {
    const char *what;
    std::string map;
    std::string port_out;  // "" when no port plays the WAN role
    bool link;
  } cases[] = {
      {"WAN on switch port 3, no cable there",
       "config port\n\toption mode 'wan'\n\toption wan_type 'wan'\n\toption type 'gsw'\n\toption switch 'switch1'\n"
       "\toption port '3'\n\n" +
           kSecondWan,
       "type gsw\nswitch switch1\nport 3\n", false},
      {"WAN on the 2.5G Ethernet port, read through ethtool",
       kSecondWan + "config port\n\toption name '2.5g'\n\toption mode 'wan'\n\toption wan_type 'wan'\n"
                    "\toption type 'eth'\n\toption port 'eth2'\n",
       "type eth\nswitch -\nport eth2\n", true},
      {"WAN port set to LAN mode", "config port\n\toption mode 'lan'\n\toption wan_type 'wan'\n\toption port '4'\n", "",
       false},
  };
  for (const auto &c : cases) {
    // A new copy for each case, so that no map carries over to the next.
    const BoardCopy vy52("vy52");
    vy52.board().uci("eth_ports_config_map", c.map);
    const Result port = vy52.run({"port", "wan"});
    EXPECT_EQ(port.out, c.port_out) << c.what;
    // The expected status follows from the text: an empty port_out means that no port plays the
    // role, hence 1.
    EXPECT_EQ(port.status, c.port_out.empty() ? 1 : 0) << c.what;
    const Result cable = vy52.run({"cable", "wan"});
    EXPECT_EQ(cable.out, c.link ? "wan: link up\n" : "wan: no link\n") << c.what;
    EXPECT_EQ(cable.status, c.link ? 0 : 1) << c.what;
  }
  // A second WAN moved to switch port 4 finds the cable there.
  const BoardCopy vy52("vy52");
  // This map has no main WAN at all, and the second one must be found regardless.
  vy52.board().uci("eth_ports_config_map", kSecondWan);
  EXPECT_EQ(vy52.run({"cable", "secondwan"}).out, "secondwan: link up\n");
}

}  // namespace
