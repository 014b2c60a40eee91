// What the writer puts out reads back as the same configuration, whatever the values hold.
#include "support/uci_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/uci_text.h"

namespace {

bool same(const tq::uci::Package &a, const tq::uci::Package &b) {
  if (a.sections.size() != b.sections.size()) return false;
  for (size_t i = 0; i < a.sections.size(); ++i) {
    const auto &x = a.sections[i], &y = b.sections[i];
    if (x.type != y.type || x.name != y.name || x.anonymous != y.anonymous || x.options.size() != y.options.size())
      return false;
    for (size_t j = 0; j < x.options.size(); ++j) {
      const auto &o = x.options[j], &p = y.options[j];
      if (o.name != p.name || o.is_list != p.is_list || o.values != p.values) return false;
    }
  }
  return true;
}

TEST(UciWriter, FormattedTextReadsBackUnchanged) {
  const char *texts[] = {
      "config wifi-iface 'guest'\n\toption ssid 'Guest'\"'\"'s \"WiFi\" $HOME # not a comment'\n",
      "config t\n\toption a \"back\\\\slash \\\" q\"\n\toption b 'back\\slash'\n\toption c 'multi\nline\ttab'\n",
      "config t x\n\tlist l ''\n\tlist l 'a b'\n\tlist l \"'\"\n\toption o abc\"def\"'ghi'\n",
      "config t\nconfig t 'n'\nconfig u\n\toption v '\xc3\xa9\xff'\n",
      "config t 'dup'\n\toption a 1\nconfig t 'dup'\n\toption b 2\n\toption a 3\n",
      "config \"a'b\\\"c#d;e\\\\f\" s\nconfig wifi.iface\n",  // what ends or quotes a bare word, in a type
      "",
  };
  for (const char *text : texts) {
    tq::uci::Package parsed, reparsed;
    ASSERT_TRUE(tq::uci::parse(text, parsed)) << text;
    const std::string formatted = tq::uci::format(parsed);
    ASSERT_TRUE(tq::uci::parse(formatted, reparsed)) << formatted;
    EXPECT_TRUE(same(parsed, reparsed)) << formatted;
    EXPECT_EQ(tq::uci::format(reparsed), formatted);
  }
}

TEST(UciWriter, SetOptionAsLibuciDoes) {
  tq::uci::Package p;
  ASSERT_TRUE(tq::uci::parse("config device\n\tlist m 'a'\n\tlist m 'b'\n\toption name 'eth1'\n", p));
  tq::uci::Section &s = p.sections[0];
  tq::uci::set_option(s, "m", "x");  // a list becomes a string where it stands
  tq::uci::set_option(s, "macaddr", "02:00:00:00:00:01");
  tq::uci::set_option(s, "name", "");  // an empty value deletes
  EXPECT_EQ(tq::uci::format(p), "\nconfig device\n\toption m 'x'\n\toption macaddr '02:00:00:00:00:01'\n\n");
}

}  // namespace
