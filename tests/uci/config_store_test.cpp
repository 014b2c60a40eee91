#include "uci/config_store.h"

#include <gtest/gtest.h>
#include <tq-utils.h>

#include <string>
#include <string_view>

#include "failing_allocator.h"
#include "support/fixture.h"
#include "uci/uci_text.h"

namespace {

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

// "config.section.option" read through the store; "<no store>" when it is unavailable.
std::string get(const std::string &key, int size = 64) {
  const size_t dot1 = key.find('.'), dot2 = key.find('.', dot1 + 1);
  const tq::ConfigStore store;
  std::string buf(static_cast<size_t>(size), 'X');
  if (!store.get(key.substr(0, dot1).c_str(), key.substr(dot1 + 1, dot2 - dot1 - 1).c_str(),
                 key.substr(dot2 + 1).c_str(), buf.data(), size))
    return "<no store>";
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
  for (const char *key : {"network.lan.missing", "network.nosection.proto", "nofile.lan.device", "network.lan.empty",
                          "network.@device[2].name", "network.lan.", "network..device", ".lan.device",
                          "network.lan.device.extra", "../etc.lan.device", "network.@device[x].name"})
    EXPECT_EQ(get(key), "") << key;
  const tq::ConfigStore store;
  char buf[8] = "XX";
  EXPECT_TRUE(store.get(nullptr, "lan", "device", buf, sizeof buf));
  EXPECT_STREQ(buf, "");
}

TEST_F(ConfigStore, KnowsWhichSectionsExistSoCallersCanWalkToTheEnd) {
  const tqtest::UseBoard use(board);
  const tq::ConfigStore store;
  const struct {
    const char *config, *section;
    bool exists;
  } cases[] = {
      {"network", "lan", true},           {"network", "wan", true},
      {"network", "@device[0]", true},    {"network", "@device[1]", true},
      {"network", "@device[2]", false},   {"network", "@device[-1]", true},
      {"network", "@interface[1]", true}, {"network", "nosuch", false},
      {"nofile", "lan", false},           {nullptr, "lan", false},
      {"network", nullptr, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(store.has_section(c.config, c.section), c.exists)
        << (c.config ? c.config : "NULL") << "." << (c.section ? c.section : "NULL");
}

TEST_F(ConfigStore, LongValueIsCutAndTerminated) {
  const tqtest::UseBoard use(board);
  EXPECT_EQ(get("network.lan.ipaddr", 5), "192.");
  EXPECT_EQ(get("network.lan.ipaddr", 1), "");
}

TEST(ConfigStoreUnavailable, NoConfigFolderMeansNoHandle) {
  tqtest::Board board;
  const tqtest::UseBoard use(board);
  const tq::ConfigStore store;
  EXPECT_FALSE(store);
  char buf[8] = "keep";
  EXPECT_FALSE(store.get("network", "lan", "device", buf, sizeof buf));
  EXPECT_STREQ(buf, "keep");
  EXPECT_FALSE(store.has_section("network", "lan"));
}

TEST(ConfigText, ParseErrorsLoadNothing) {
  const char *bad[] = {
      "config t 'unterminated\n",
      "option a b\n",
      "config\n",
      "config t n\n\toption a b c\n",
      "config t n\n\tfrob a b\n",
      "config t my-name\n",
      "config t n\n\toption my.opt x\n",
  };
  for (const char *text : bad) {
    tq::uci::Package p;
    EXPECT_FALSE(tq::uci::parse(text, p)) << text;
    EXPECT_TRUE(p.sections.empty()) << text;
  }
}

// The parse as one line: "type name: option=value list=[a,b]" per section, "@" before a generated
// name, sections joined by " | "; "error" for a parse error.
std::string reading(std::string_view text) {
  tq::uci::Package p;
  if (!tq::uci::parse(text, p)) return "error";
  std::string out;
  for (const auto &s : p.sections) {
    if (!out.empty()) out += " | ";
    out += s.type + (s.anonymous ? " @" : " ") + s.name + ":";
    for (const auto &o : s.options) {
      out += " " + o.name + "=";
      if (!o.is_list) {
        out += o.values.at(0);
        continue;
      }
      out += "[";
      for (size_t i = 0; i < o.values.size(); ++i) out += (i ? "," : "") + o.values[i];
      out += "]";
    }
  }
  return out;
}

// Each case is a text on which libuci's reading (uci_import, strict) and ours once differed.
TEST(ConfigText, ReadsAsLibuciDoes) {
  using namespace std::string_literals;
  const struct {
    std::string text, reading;
  } cases[] = {
      // Statements on one line, separated by ';' outside quotes.
      {"config board 'board'\n\toption country_code 'US'; option radio 'mt7981'\n",
       "board board: country_code=US radio=mt7981"},
      {"config t s\n\toption radio \"a;b\"; option sim 'x'\n", "t s: radio=a;b sim=x"},
      {"config t 's'; option a 'b'\n", "t s: a=b"},
      // libuci ends a bare word on the ';' itself: the rest of that line is lost.
      {"config t s\n\toption a b;option c d\n\toption e f\n", "t s: a=b e=f"},
      {"config t s; option a 'b'\n", "t s:"},
      {"config t;option a 'b'\n", "t @cfg01b619:"},
      // After a ';' the next statement must start on the same line.
      {"config t s\n\toption a 'b';\n", "error"},
      {"config t s\n\toption a 'b';;option c 'd'\n", "error"},
      {"config t s\n\toption a 'b'", "t s: a=b"},
      {"config t s\n\toption a 'b';", "t s: a=b"},
      // Keywords may be cut to their first letter; only a blank or TAB ends one.
      {"c t s\n\to a b\n\tl c d\np x\n", "t s: a=b c=[d]"},
      {"config\rt s\n", "error"},
      {"config t s\n\toption\va b\n", "error"},
      {"config t\rs\n\toption a\fb\v\n", "t s: a=b"},
      // Any printable character but the blank in a type; a package name as a file name.
      {"config wifi.iface:x s\n", "wifi.iface:x s:"},
      {"config 'wifi iface' s\n", "error"},
      {"package a-b\nconfig t s\n", "t s:"},
      {"package 'a.b'\nconfig t s\n", "error"},
      {"package\n", "error"},
      // A named section may be an anonymous one under its generated name; one name, one type.
      {"config device\n\toption a 1\nconfig device cfg010f15\n\toption b 2\n", "device @cfg010f15: a=1 b=2"},
      {"config t s\nconfig u s\n", "error"},
      // A line-end backslash joins lines, CR LF too, inside double quotes as well.
      {"config t s\n\toption a \"x\\\r\ny\"\n\toption b x\\\r\ny\n", "t s: a=xy b=xy"},
      {"config t s\n\toption a 'x\\\ny'\n", "t s: a=x\\\ny"},
      // A NUL: libuci keeps or drops what follows it by its buffer size; we load nothing.
      {"config t s\n\toption a 'b\0c'\n"s, "error"},
      // An empty plain value sets nothing and leaves an earlier one; an empty list element counts.
      {"config t s\n\toption foo ''\n\toption bar \"\"\n\toption baz\n\toption qux #\n", "t s:"},
      {"config t s\n\toption foo 'x'\n\toption foo ''\n\tlist l ''\n\tlist l\n", "t s: foo=x l=[,]"},
  };
  for (const auto &c : cases) EXPECT_EQ(reading(c.text), c.reading) << c.text;
}

TEST(ConfigText, MergesAndReplacesAsTheStoreDoes) {
  tq::uci::Package p;
  ASSERT_TRUE(
      tq::uci::parse("config t a\r\n option x 1\r\n option l 'a'\n list l 'b'\n"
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

// Sections and options are found by index, not by a walk over all before them: four times the
// text costs about four times the name comparisons (a walk made it sixteen). Merging into a named
// section and a section with many options both look names up.
TEST(ConfigText, LookupWorkGrowsWithTheTextOnly) {
  const auto text_of = [](unsigned sections) {
    std::string text;
    for (unsigned i = 0; i < sections; ++i)
      text += "config port 'p" + std::to_string(i) + "'\n\toption name 'lan" + std::to_string(i) + "'\n";
    for (unsigned i = 0; i < sections; i += 8) text += "config port 'p" + std::to_string(i) + "'\n\toption up '1'\n";
    text += "config hardware 'hardware'\n";
    for (unsigned i = 0; i < sections / 4; ++i) text += "\toption o" + std::to_string(i) + " 'x'\n";
    return text + "\toption o0 'y'\n";
  };
  const auto comparisons = [](const std::string &text) {
    tq::uci::Package p;
    const size_t before = tq::uci::name_comparisons();
    EXPECT_TRUE(tq::uci::parse(text, p));
    EXPECT_EQ(p.find("hardware")->find("o0")->values.at(0), "y");
    EXPECT_NE(p.find("p8")->find("up"), nullptr);
    return tq::uci::name_comparisons() - before;
  };
  const size_t small = comparisons(text_of(6000)), large = comparisons(text_of(24000));
  EXPECT_GT(small, 0U);
  EXPECT_LT(large, 5 * small) << small << " comparisons, then " << large;
}

// Every allocation a read makes may fail: each answer is then the value or nothing, never an
// end of the process (a lookup by "@type[n]" once built strings inside a noexcept function).
TEST_F(ConfigStore, AnAllocationFailingAnywhereGivesTheValueOrNothing) {
  board.write("/tmp/.uci/network", "network.wan.proto='pppoe'\n");
  board.uci("eth_ports_config_map", "config port\n\toption mode 'wan'\n\toption wan_type 'wan'\n\toption port '4'\n");
  const tqtest::UseBoard use(board);
  const struct {
    const char *section, *option, *value;
  } cases[] = {
      {"@interface[0]", "ipaddr", "192.168.8.1"}, {"@interface[-1]", "proto", "pppoe"}, {"wan", "proto", "pppoe"}};
  for (const auto &c : cases) {
    for (size_t nth = 0;; ++nth) {
      char buf[32] = "untouched";
      bool reached = false, available = false;
      {
        const tqtest::FailingAllocation failing(nth);
        const tq::ConfigStore store;
        available = store.get("network", c.section, c.option, buf, sizeof buf);
        reached = failing.reached();
      }
      if (!reached) {
        EXPECT_TRUE(available);
        EXPECT_STREQ(buf, c.value) << c.section;
        break;
      }
      const std::string answer = buf;
      EXPECT_TRUE(answer == c.value || answer == "" || (!available && answer == "untouched"))
          << c.section << " at " << nth << ": " << answer;
    }
  }
  for (size_t nth = 0;; ++nth) {
    char type[16], sw[16], port[16];
    const tqtest::FailingAllocation failing(nth);
    const int status = platform_get_actual_port_by_role("wan", type, sizeof type, sw, sizeof sw, port, sizeof port);
    if (!failing.reached()) {
      EXPECT_EQ(status, 0);
      EXPECT_STREQ(port, "4");
      break;
    }
    EXPECT_TRUE(status == -1 || std::string(port) == "4") << nth;
  }
}

TEST(ConfigText, AnonymousNamesFollowPositionAndType) {
  EXPECT_EQ(tq::uci::anonymous_name(2, "port"), "cfg02614a");
  EXPECT_EQ(tq::uci::anonymous_name(5, "port"), "cfg05614a");
  EXPECT_EQ(tq::uci::anonymous_name(5, "device"), "cfg050f15");
  EXPECT_EQ(tq::uci::anonymous_name(3, "wifi-iface"), "cfg033579");
  EXPECT_EQ(tq::uci::anonymous_name(256, "port"), "cfg100614a");  // past 255 the counter grows a digit
}

}  // namespace
