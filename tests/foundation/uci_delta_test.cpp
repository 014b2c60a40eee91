// Pending changes as readers see them: the configuration plus <root>/tmp/.uci/<config>, replayed
// the way the real `uci show` replays it, and no other delta folder.
#include "uci/uci_delta.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "support/fixture.h"
#include "support/uci_cli.h"

namespace {

const char kMap[] = R"(
config port 'lan1'
	option name 'lan1'
	option mode 'lan'
	option port '1'

config port
	option name 'wan'
	option mode 'wan'
	list vlan '10'
	list vlan '20'

config global 'settings'
	option version '2'

config port
	option name 'usb0'
	option mode 'wan'
)";

// The anonymous sections' names, as libuci gives them and writes them into deltas.
const char kWan[] = "cfg02614a";
const char kUsb[] = "cfg04614a";

std::string quoted(const std::string &v) {
  std::string out = "'";
  for (const char c : v) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// `uci show CONFIG` of a loaded configuration.
std::string show(const std::string &config, const tq::uci::Package &p) {
  std::string out;
  std::map<std::string, int> seen;
  for (const tq::uci::Section &s : p.sections) {
    const int index = seen[s.type]++;
    const std::string name = config + "." + (s.anonymous ? "@" + s.type + "[" + std::to_string(index) + "]" : s.name);
    out += name + "=" + s.type + "\n";
    for (const tq::uci::Option &o : s.options) {
      out += name + "." + o.name + "=";
      for (size_t i = 0; i < o.values.size(); ++i) out += (i > 0 ? " " : "") + quoted(o.values[i]);
      out += "\n";
    }
  }
  return out;
}

struct Case {
  const char *what;
  std::string delta;
};

std::string on(const char *section, const std::string &rest) { return std::string("map.") + section + rest; }

const Case kCases[] = {
    {"nothing pending", ""},
    {"an empty delta file", "\n"},
    {"set: new option, replaced option, a list replaced by a string",
     "map.lan1.vlan='5'\n" + on(kWan, ".mode='lan'\n") + on(kWan, ".vlan='30'\n")},
    {"a value with a quote, a blank and a line feed", "map.lan1.descr='it'\\''s a\nport'\n"},
    {"an empty value deletes an option, a section", on(kUsb, ".mode=''\n") + "map.settings=''\n"},
    {"add: a new anonymous section and its options, a new named one",
     "+map.cfg05614a='port'\nmap.cfg05614a.name='lte'\nmap.cfg05614a.mode='wan'\nmap.extra='port'\n"},
    {"delete: an option, a section, a list element by index, a missing one",
     "-map.lan1.port\n-map.settings\n-" + on(kWan, ".vlan='0'\n") + "-map.nosuch\n-map.lan1.nosuch\n"},
    {"rename: an anonymous section becomes named, an option", "@" + on(kWan, "='wan'\n") + "@map.lan1.port='ports'\n"},
    {"reorder", "^map.lan1='9'\n^" + on(kUsb, "='0'\n")},
    {"list add to a string, to a list, to nothing; list delete",
     "|map.lan1.name='extra'\n|" + on(kWan, ".vlan='30'\n") + "|map.lan1.tags='a'\n~" + on(kWan, ".vlan='10'\n") +
         "~map.lan1.port='1'\n"},
    {"a section type changed, in place", "map.settings='globals'\n" + on(kUsb, "='port2'\n")},
    {"lines that do not apply or do not parse are skipped, the others still apply",
     "other.lan1.mode='wan'\n"      // another configuration
     "map.lan1.mode='wan' extra\n"  // text after the value
     "map.lan1.a.b='x'\n"           // four parts
     "map.@port[0].mode='wan'\n"    // no extended names in deltas
     "map.lan1.bad-name='x'\n"      // a name libuci refuses
     "map.nosuch.mode='wan'\n"      // an option of a missing section
     "map.lan1.mode='lan'\r\n"      // a carriage return before the line end
     "map.lan1.name='a;b' ; map.lan1.port='7'\n"
     "map.lan1.mode='gsw'  # a comment\n"
     "map.lan1.type=bare#comment\n"
     "map.lan1.ctl='a\x01b'\n"  // a control character
     "map.lan1.note=\"double \\\"quoted\\\" \\\n"
     "joined\"\n"
     "map.lan1.port='unterminated\n"},
};

TEST(PendingChanges, ReadAsTheRealUciShowsThem) {
  const char *skip = tqtest::uci_cli_unavailable("map");
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    tqtest::Board board;
    board.uci("map", kMap);
    if (!c.delta.empty()) board.write("/tmp/.uci/map", c.delta);
    const tqtest::UseBoard use(board);

    // Our replay onto our reader's text, in every build, and what readers get (libuci where linked).
    tq::uci::Package replayed, current;
    ASSERT_TRUE(tq::uci::load("map", replayed));
    tq::uci::apply_delta("map", c.delta, replayed);
    ASSERT_TRUE(tq::uci::load_current("map", current));
    EXPECT_EQ(show("map", current), show("map", replayed));
    if (skip != nullptr) continue;
    const tqtest::UciRun real = tqtest::uci_cli(board, {"show", "map"});
    ASSERT_EQ(real.status, 0);
    EXPECT_EQ(show("map", replayed), real.out);
  }
  if (skip != nullptr) GTEST_SKIP() << "compared with our replay only: " << skip;
}

TEST(PendingChanges, OnlyTheBoardsDeltaFolderCounts) {
  if (const char *why = tqtest::private_mounts_unavailable()) GTEST_SKIP() << why;
  tqtest::in_child([] {
    // A private /tmp, so that the host's delta folder can be filled without touching the host.
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    ASSERT_EQ(mount("tmpfs", "/tmp", "tmpfs", 0, "size=1m"), 0);
    tqtest::write_file_at("/tmp/.uci/map", "map.lan1.mode='host'\n");
    tqtest::Board board;
    board.uci("map", kMap);
    const tqtest::UseBoard use(board);
    tq::uci::Package p;
    ASSERT_TRUE(tq::uci::load_current("map", p));
    EXPECT_EQ(p.find("lan1")->find("mode")->values[0], "lan");
    board.write("/tmp/.uci/map", "map.lan1.mode='board'\n");
    ASSERT_TRUE(tq::uci::load_current("map", p));
    EXPECT_EQ(p.find("lan1")->find("mode")->values[0], "board");
  });
}

TEST(PendingChanges, NoDeltaFolderOrOneThatIsNoFile) {
  tqtest::Board board;
  board.uci("map", kMap);
  const tqtest::UseBoard use(board);
  tq::uci::Package plain, p;
  ASSERT_TRUE(tq::uci::load("map", plain));
  ASSERT_TRUE(tq::uci::load_current("map", p));  // the board has no /tmp at all
  EXPECT_EQ(show("map", p), show("map", plain));
  board.mkdir("/tmp/.uci");
  ASSERT_EQ(mkfifo(board.path("/tmp/.uci/map").c_str(), 0600), 0);  // would block a plain open
  ASSERT_TRUE(tq::uci::load_current("map", p));
  EXPECT_EQ(show("map", p), show("map", plain));
  EXPECT_FALSE(tq::uci::load_current("nosuch", p));
}

}  // namespace
