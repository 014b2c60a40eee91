// config get beside OpenWrt's uci: the same value for the same board, pending changes included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_tool.h"
#include "support/fixture.h"
#include "support/uci_cli.h"

namespace {

// The two rule sections have no name, so they can be reached by position alone: @rule[0] is the
// first and @rule[-1] the last. The repeated dns lines form one list, which is read back joined by
// spaces.
constexpr char kSettings[] = R"(config interface 'lan'
	option ipaddr '192.168.8.1'
	option proto 'static'
	list dns '1.1.1.1'
	list dns '9.9.9.9'

config rule
	option name 'first'

config rule
	option name 'last'
	option src 'wan'
)";

TEST(ConfigGet, ReadsAsUciGetDoes) {
  // Null when the real uci program can be run, otherwise the reason why it cannot. The expected
  // values in the table are checked in both situations.
  const char *no_uci = tqtest::uci_cli_unavailable("settings");
  const tqutil_test::BoardCopy copy("pk84");
  const tqtest::Board &board = copy.board();
  // Values that fill the reader's first buffer (4096 bytes with its end) and that pass it.
  const std::string edge(4095, 'e'), big(10000, 'b');
  board.uci("settings",
            std::string(kSettings) + "\nconfig long 'v'\n\toption edge '" + edge + "'\n\toption big '" + big + "'\n");
  // Pending: a changed address, a new option, one removed.
  board.write("/tmp/.uci/settings", "settings.lan.ipaddr='10.0.0.1'\nsettings.lan.mtu='1400'\n-settings.lan.proto\n");
  // A configuration in the second folder stands in for its /etc/config file.
  board.uci("overridden", "config x 'a'\n\toption from 'etc'\n");
  // The same section and option exist in both folders with different values, so the answer "run"
  // shows which folder was read.
  board.write("/var/run/uci/overridden", "config x 'a'\n\toption from 'run'\n");

  const struct {
    // The long values point into edge and big, which therefore have to outlive the table.
    const char *key, *value;  // nullptr: not found
  } cases[] = {
      {"settings.lan.ipaddr", "10.0.0.1"}, {"settings.lan.mtu", "1400"},
      {"settings.lan.proto", nullptr},     {"settings.lan.dns", "1.1.1.1 9.9.9.9"},
      {"settings.@rule[0].name", "first"}, {"settings.@rule[-1].src", "wan"},
      {"settings.@rule[5].name", nullptr}, {"settings.nosuch.name", nullptr},
      {"nosuchconfig.a.b", nullptr},       {"overridden.a.from", "run"},
      {"settings.v.edge", edge.c_str()},   {"settings.v.big", big.c_str()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    const auto r = copy.run({"config", "get", c.key});
    EXPECT_EQ(r.status, c.value != nullptr ? 0 : 1) << r.err;
    EXPECT_EQ(r.out, c.value != nullptr ? std::string(c.value) + "\n" : "");
    // Status and output must match uci's byte for byte, so an entry whose expected value is wrong
    // shows up here as well.
    if (no_uci == nullptr) {
      const tqtest::UciRun real = tqtest::uci_cli(board, {"get", c.key});
      EXPECT_EQ(real.status, r.status);
      EXPECT_EQ(real.out, r.out);
    }
  }
  EXPECT_EQ(copy.run({"config", "get", "settings.lan.ipaddr", "--json"}).out,
            "{\n  \"settings.lan.ipaddr\": \"10.0.0.1\"\n}\n");
  // A value that is not found still yields an object under the key as it was asked for, with null
  // in place of the text.
  EXPECT_EQ(copy.run({"config", "get", "settings.lan.nope", "--json"}).out, "{\n  \"settings.lan.nope\": null\n}\n");
  // A key needs exactly three parts, none of them empty. Anything else is a usage error with
  // status 2, unlike a well-formed key that finds nothing, which gives 1.
  for (const char *bad : {"settings.lan", "settings..ipaddr", "settings.lan.ipaddr.x", ".lan.ipaddr"})
    EXPECT_EQ(copy.run({"config", "get", bad}).status, 2) << bad;
  // The skip comes last, so the checks above have already run and their failures still count; it
  // just reports that the comparison with uci did not take place.
  if (no_uci != nullptr) GTEST_SKIP() << "compared with the expected values only: " << no_uci;
}

TEST(ConfigGet, AFolderWithoutConfigurationSaysSo) {
  const tqtest::Board empty;
  const auto r = tqutil_test::tqutil({"--root", empty.root(), "config", "get", "network.lan.ipaddr"});
  EXPECT_EQ(r.status, 1);
  // The status is the same 1 as for a missing option, so the message is what tells the user that
  // there was no configuration to search.
  EXPECT_NE(r.err.find("no configuration"), std::string::npos) << r.err;
}

}  // namespace
