/*
 * Checks how a WAN role is turned into a port type, switch name and port by searching the port
 * sections of the configuration. The fixture puts a board in use for the whole test, each test
 * writes its map, and lookup and expect_found make the call and compare the result with all three
 * texts. The remaining tests pass their own buffers, to see what bad arguments leave behind and
 * how long values are cut.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <string>

#include "support/fixture.h"

namespace {

// The port map as the web interface writes it: named and anonymous port sections, another
// section type in between, a value with a trailing blank.
const char kPortMap[] = R"(
config port 'lan1'
	option name 'lan1'
	option mode 'lan'
	option type 'gsw'
	option switch 'switch0'
	option port '1'

config port
	option name 'wan'
	option mode 'wan'
	option wan_type 'wan'
	option type 'gsw'
	option switch 'switch0'
	option port '0'

config port 'eth1'
	option name 'secondwan'
	option mode 'wan'
	option wan_type 'secondwan'
	option type 'eth'
	option port 'eth1'

config global 'settings'
	option version '2'

config port
	option name 'usb0'
	option mode 'wan'
	option wan_type 'usbwan'
	option type 'eth'
	option port 'usb0 '

config port 'lan2'
	option name 'lan2'
	option mode 'lan'
	option type 'gsw'
	option switch 'switch1'
	option port '2'
)";

// Copies of the outputs, so they outlive the buffers in lookup.
struct Found {
  int result;
  std::string type, switch_name, port;
};

Found lookup(const char *role) {
  // Every buffer starts as "x", so an expected empty string proves that the call cleared it, also
  // when nothing was found.
  char type[16] = "x", sw[16] = "x", port[32] = "x";
  const int r = platform_get_actual_port_by_role(role, type, sizeof type, sw, sizeof sw, port, sizeof port);
  return {r, type, sw, port};
}

void expect_found(const Found &f, int result, const char *type, const char *sw, const char *port) {
  EXPECT_EQ(f.result, result);
  EXPECT_EQ(f.type, type);
  EXPECT_EQ(f.switch_name, sw);
  EXPECT_EQ(f.port, port);
}

class PortMap : public testing::Test {
 protected:
  // Must stay ahead of `use`, which is built from it: members are created in this order and
  // destroyed in reverse, so the board outlives its use.
  tqtest::Board board;
  tqtest::UseBoard use{board};
};

TEST_F(PortMap, RolesOfTheWanModeSections) {
  board.uci("eth_ports_config_map", kPortMap);
  expect_found(lookup("wan"), 0, "gsw", "switch0", "0");
  // The section has no switch option, which gives an empty switch name and not a failure.
  expect_found(lookup("secondwan"), 0, "eth", "", "eth1");
  expect_found(lookup("usbwan"), 0, "eth", "", "usb0");  // trailing blank stripped
  expect_found(lookup("usb0"), 0, "eth", "", "usb0");    // by name
  expect_found(lookup("lan1"), -1, "", "", "");          // mode lan never takes part
  expect_found(lookup("lan2"), -1, "", "", "");
}

TEST_F(PortMap, FirstMatchInOrderAndNameAfterWanType) {
  board.uci("eth_ports_config_map", R"(
config port
	option mode 'wan'
	option wan_type 'secondwan'
	option name 'wan'
	option type 'eth'
	option port 'eth9'
config port 'second'
	option mode 'wan'
	option wan_type 'wan'
	option type 'eth'
	option port 'eth2'
config port 'third'
	option mode 'wan'
	option wan_type 'wan'
	option type 'eth'
	option port 'eth3'
config port 'noport'
	option mode 'wan'
	option wan_type 'spare'
	option type 'gsw'
	option switch 'switch1'
config port 'ends'
	option mode 'wan'
	option wan_type 'crlf'
	option port "eth1 	)"
                                    "\r\n"
                                    R"("
)");
  // Section order counts before the kind of match: the first section has "wan" as its name only,
  // yet it beats the second, whose wan_type is "wan".
  expect_found(lookup("wan"), 0, "eth", "", "eth9");  // the first section matches by name
  expect_found(lookup("secondwan"), 0, "eth", "", "eth9");
  // The section matches but has no port, so the result is -1 although type and switch are still
  // filled in.
  expect_found(lookup("spare"), -1, "gsw", "switch1", "");
  // The port value ends in a blank, a tab, a carriage return and a line feed, and all four are
  // stripped. A missing type does not fail the lookup; only the port is needed.
  expect_found(lookup("crlf"), 0, "", "", "eth1");
}

// What the web interface has set but not committed counts, as it does for `uci show`.
TEST_F(PortMap, PendingChangesCount) {
  board.uci("eth_ports_config_map", kPortMap);
  // The two digits after "cfg" give a section's place in the file, counting every section: the
  // anonymous wan port is second, and six exist, so the added one is 07. The line with "+" creates
  // that section and has to come before its options.
  board.write("/tmp/.uci/eth_ports_config_map",
              "eth_ports_config_map.cfg02614a.mode='lan'\n"  // the anonymous wan port
              "eth_ports_config_map.lan2.mode='wan'\n"
              "eth_ports_config_map.lan2.wan_type='wan'\n"
              "+eth_ports_config_map.cfg07614a='port'\n"
              "eth_ports_config_map.cfg07614a.mode='wan'\n"
              "eth_ports_config_map.cfg07614a.wan_type='lte'\n"
              "eth_ports_config_map.cfg07614a.port='wwan0'\n");
  // The section that used to match is now in mode lan and drops out, so the search goes on to lan2
  // with its pending values.
  expect_found(lookup("wan"), 0, "gsw", "switch1", "2");
  expect_found(lookup("lte"), 0, "", "", "wwan0");  // a new anonymous section, after the others
}

TEST_F(PortMap, BadArgumentsTouchNothing) {
  board.uci("eth_ports_config_map", kPortMap);
  // Arguments are checked before anything is cleared: "keep" must survive, whereas a failed lookup
  // with good arguments empties the buffers.
  char type[16] = "keep", sw[16] = "keep", port[32] = "keep";
  EXPECT_EQ(platform_get_actual_port_by_role("", type, sizeof type, sw, sizeof sw, port, sizeof port), -1);
  EXPECT_EQ(platform_get_actual_port_by_role(nullptr, type, sizeof type, sw, sizeof sw, port, sizeof port), -1);
  EXPECT_EQ(platform_get_actual_port_by_role("wan", nullptr, 16, sw, sizeof sw, port, sizeof port), -1);
  EXPECT_EQ(platform_get_actual_port_by_role("wan", type, sizeof type, nullptr, 16, port, sizeof port), -1);
  EXPECT_EQ(platform_get_actual_port_by_role("wan", type, sizeof type, sw, sizeof sw, nullptr, 32), -1);
  // A size of zero is refused like a null pointer, for each of the three buffers in turn.
  EXPECT_EQ(platform_get_actual_port_by_role("wan", type, 0, sw, sizeof sw, port, sizeof port), -1);
  EXPECT_EQ(platform_get_actual_port_by_role("wan", type, sizeof type, sw, 0, port, sizeof port), -1);
  EXPECT_EQ(platform_get_actual_port_by_role("wan", type, sizeof type, sw, sizeof sw, port, 0), -1);
  EXPECT_STREQ(type, "keep");
  EXPECT_STREQ(sw, "keep");
  EXPECT_STREQ(port, "keep");
}

TEST_F(PortMap, ValuesAreCutToTheBuffers) {
  board.uci("eth_ports_config_map",
            "config port\n\toption mode 'wan'\n\toption wan_type 'wan'\n"
            "\toption type 'gswlong'\n\toption switch 'switch0'\n\toption port '12345'\n");
  // Each size counts the terminator: four bytes turn "gswlong" into "gsw", two leave "s" and three
  // leave "12". The buffers start uninitialised, so the call itself must terminate them, and
  // cutting is no error.
  char type[4], sw[2], port[3];
  EXPECT_EQ(platform_get_actual_port_by_role("wan", type, sizeof type, sw, sizeof sw, port, sizeof port), 0);
  EXPECT_STREQ(type, "gsw");
  EXPECT_STREQ(sw, "s");
  EXPECT_STREQ(port, "12");
}

TEST_F(PortMap, MissingOrBrokenMapFindsNothing) {
  // Another configuration exists, so it is the port map alone that is missing.
  board.uci("network", "config interface 'lan'\n");
  expect_found(lookup("wan"), -1, "", "", "");
  // An option takes one value, so the second one makes the line a syntax error. The whole map is
  // then lost, including the valid wan section before it.
  board.uci("eth_ports_config_map", std::string(kPortMap) + "option stray 'x' 'y'\n");
  expect_found(lookup("wan"), -1, "", "", "");
}

}  // namespace
