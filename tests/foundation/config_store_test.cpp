/*
 * Checks configuration reading at two levels: key lookups through a store handle on a board's
 * files, and the text parser fed with literal strings. The fixture writes the sample before each
 * test, and a test must bring a UseBoard into scope before its first lookup. The parser tests need
 * no board and inspect the resulting sections directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"
#include "support/tquci.h"
#include "support/uci_text.h"

namespace {

// An unquoted # starts a comment even inside a word, so `abc#def` reads as abc, while the
// adjoining pieces 'it', "'" and 's' join into it's. Order matters too: the first unnamed device
// is the second section, and its generated name cfg020f15 depends on that.
const char kNetwork[] = R"(# comment line
config interface 'lan'
	option device "br-lan"
	option ipaddr '192.168.8.1'	# trailing comment
	option note "say \"hi\" \\ back"
	option bare abc#def
	option joined 'it'"'"'s'
	list dns '1.1.1.1'
	list dns '8.8.8.8'
	option empty ''

config device
	option name 'eth0'

config device
	option name 'eth1'
	option macaddr '02:00:00:00:00:01'

config interface wan
	option proto dhcp
)";

// Opens and frees a handle per lookup, so no state carries over between keys. The buffer starts
// full of X, so a lookup that writes nothing returns 64 X's and cannot pass for an empty value; a
// null handle gets its own text for the same reason.
std::string get(const std::string &key, int size = 64) {
  tquci_handle *h = tquci_init();
  if (h == nullptr) return "<no store>";
  std::string buf(static_cast<size_t>(size), 'X');
  tquci_get(h, key.c_str(), buf.data(), size);
  tquci_free(h);
  return buf.c_str();
}

class ConfigStore : public ::testing::Test {
 protected:
  void SetUp() override { board.uci("network", kNetwork); }
  tqtest::Board board;
};

TEST_F(ConfigStore, ReadsQuotedUnquotedListAndAnonymousValues) {
  const tqtest::UseBoard use(board);
  const struct {
    const char *key, *value;
  } cases[] = {
      {"network.lan.device", "br-lan"},
      {"network.lan.ipaddr", "192.168.8.1"},
      {"network.lan.note", "say \"hi\" \\ back"},
      {"network.lan.bare", "abc"},
      {"network.lan.joined", "it's"},
      {"network.lan.dns", "1.1.1.1 8.8.8.8"},
      {"network.wan.proto", "dhcp"},
      {"network.@device[0].name", "eth0"},
      {"network.@device[1].macaddr", "02:00:00:00:00:01"},
      {"network.@device[-1].name", "eth1"},
      {"network.@interface[1].proto", "dhcp"},
      {"network.cfg020f15.name", "eth0"},  // the name libuci gives the first anonymous device
  };
  for (const auto &c : cases) EXPECT_EQ(get(c.key), c.value) << c.key;
}

TEST_F(ConfigStore, AbsentKeysLeaveAnEmptyString) {
  const tqtest::UseBoard use(board);
  // An option set to '' reads the same as a missing one. Index 2 is one past the two devices, and
  // a key naming only a file or section has no value to give.
  for (const char *key : {"network.lan.missing", "network.nosection.proto", "nofile.lan.device", "network.lan.empty",
                          "network.@device[2].name", "network.lan", "network", "", "network.lan.device.extra",
                          "../etc.lan.device"})
    EXPECT_EQ(get(key), "") << key;
}

TEST_F(ConfigStore, LongValueIsCutAndTerminated) {
  const tqtest::UseBoard use(board);
  // The size includes the terminator: 5 leaves room for the four characters of "192.", and 1 for
  // none.
  EXPECT_EQ(get("network.lan.ipaddr", 5), "192.");
  EXPECT_EQ(get("network.lan.ipaddr", 1), "");
}

TEST(ConfigStoreUnavailable, NoConfigFolderMeansNoHandle) {
  tqtest::Board board;
  const tqtest::UseBoard use(board);
  EXPECT_EQ(tquci_init(), nullptr);
}

TEST(ConfigText, ParseErrorsLoadNothing) {
  const char *bad[] = {
      "config t 'unterminated\n",  "option a b\n",  "config\n", "config t n\n\toption a b c\n",
      "config t n\n\tfrob a b\n",  "config t my-name\n", "config t n\n\toption my.opt x\n",
  };
  for (const char *text : bad) {
    tq::uci::Package p;
    // Several texts open with a valid section before the bad line, so this also shows that a
    // failed parse drops what it had already read.
    EXPECT_FALSE(tq::uci::parse(text, p)) << text;
    EXPECT_TRUE(p.sections.empty()) << text;
  }
}

TEST(ConfigText, MergesAndReplacesAsTheStoreDoes) {
  tq::uci::Package p;
  // The second `config t a` reopens the first section. A repeated option replaces x, a list after
  // an option turns l into the list a, b, and an option after a list turns m back into a string.
  // Options keep the order of their first appearance.
  ASSERT_TRUE(tq::uci::parse("config t a\r\n option x 1\r\n option l 'a'\n list l 'b'\n"
                             "config t a\n option x 2\n option y \\\nz\n list m 'q'\n option m 'o1'\n",
                             p));
  ASSERT_EQ(p.sections.size(), 1U);
  const tq::uci::Section &s = p.sections[0];
  ASSERT_EQ(s.options.size(), 4U);
  EXPECT_EQ(s.options[0].name, "x");
  EXPECT_EQ(s.options[0].values, std::vector<std::string>{"2"});
  EXPECT_TRUE(s.options[1].is_list);
  EXPECT_EQ(s.options[1].values, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(s.options[2].values, std::vector<std::string>{"z"});
  EXPECT_FALSE(s.options[3].is_list);
  EXPECT_EQ(s.options[3].values, std::vector<std::string>{"o1"});
}

TEST(ConfigText, AnonymousNamesFollowPositionAndType) {
  // The two digits after cfg follow the position and the last four the type: port keeps 614a at
  // positions 2 and 5.
  EXPECT_EQ(tq::uci::anonymous_name(2, "port"), "cfg02614a");
  EXPECT_EQ(tq::uci::anonymous_name(5, "port"), "cfg05614a");
  EXPECT_EQ(tq::uci::anonymous_name(5, "device"), "cfg050f15");
  EXPECT_EQ(tq::uci::anonymous_name(3, "wifi-iface"), "cfg033579");
}

}  // namespace
