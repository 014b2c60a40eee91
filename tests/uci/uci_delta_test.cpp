// Pending changes as readers see them: the configuration plus <root>/tmp/.uci/<config>, replayed
// the way the real `uci show` replays it, and no other delta folder.
#include "uci/uci_delta.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "support/fixture.h"
#include "support/uci_cli.h"
#include "uci/config_store.h"
#include "uci/uci_load.h"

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

// Enough options in one section that they are looked up by index, then changed every way.
std::string many_options() {
  std::string delta;
  for (int i = 0; i < 40; ++i) delta += "map.lan1.o" + std::to_string(i) + "='" + std::to_string(i) + "'\n";
  return delta +
         "-map.lan1.o5\n@map.lan1.o7='p7'\nmap.lan1.o7='again'\n|map.lan1.o20='x'\nmap.lan1.o39=''\n"
         "map.lan1.o39='back'\nmap.lan1.o0='first'\n@map.lan1.p7='o5'\n";
}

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
    {"deleted and added again, renamed and the old name taken, then reordered",
     "-map.lan1\nmap.lan1='port'\nmap.lan1.mode='x'\n@map.settings='cfg'\nmap.settings='other'\n"
     "^map.cfg='0'\nmap.settings.a='1'\n-map.settings\n+map.settings='port'\n^map.lan1='1'\n"},
    {"many options in one section", many_options()},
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
     "map.lan1.port=9;map.lan1.mode='x'\n"  // a bare value ending on ';': the rest is not seen
     "map.settings.version='3';x\n"         // a quoted one: the line is spoilt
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

    // Our replay onto our reader's text, and what readers get.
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

// The override folder <root>/var/run/uci, against the real uci given the board's folders: what
// stands there replaces the configuration file, whatever it is, and pending changes still apply.
TEST(PendingChanges, OverrideFolderReadAsTheRealUciReadsIt) {
  const char *skip = tqtest::uci_cli_unavailable("map");
  const std::string kOverride = "config port 'only'\n\toption mode 'override'\n";
  enum Seen { kConfig, kOverridden, kNothing };
  const struct {
    const char *what;
    Seen seen;
    void (*plant)(const tqtest::Board &board, const std::string &override_text);
  } cases[] = {
      {"no override", kConfig, [](const tqtest::Board &, const std::string &) {}},
      {"an override", kOverridden,
       [](const tqtest::Board &b, const std::string &text) { b.write("/var/run/uci/map", text); }},
      {"an override and no configuration file", kOverridden,
       [](const tqtest::Board &b, const std::string &text) {
         b.remove("/etc/config/map");
         b.write("/var/run/uci/map", text);
       }},
      {"an override with pending changes", kOverridden,
       [](const tqtest::Board &b, const std::string &text) {
         b.write("/var/run/uci/map", text);
         b.write("/tmp/.uci/map", "map.only.mode='pending'\nmap.lan1.mode='x'\n");
       }},
      {"an override that does not parse: no falling back", kNothing,
       [](const tqtest::Board &b, const std::string &) { b.write("/var/run/uci/map", "config\n"); }},
      {"an empty override", kOverridden,
       [](const tqtest::Board &b, const std::string &) { b.write("/var/run/uci/map", ""); }},
      {"a folder at the override", kNothing,
       [](const tqtest::Board &b, const std::string &) { b.mkdir("/var/run/uci/map"); }},
      {"a link to a file", kOverridden,
       [](const tqtest::Board &b, const std::string &text) {
         b.write("/elsewhere", text);
         b.mkdir("/var/run/uci");
         ASSERT_EQ(symlink(b.path("/elsewhere").c_str(), b.path("/var/run/uci/map").c_str()), 0);
       }},
      {"a dangling link", kConfig,
       [](const tqtest::Board &b, const std::string &) {
         b.mkdir("/var/run/uci");
         ASSERT_EQ(symlink(b.path("/nowhere").c_str(), b.path("/var/run/uci/map").c_str()), 0);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    tqtest::Board board;
    board.uci("map", kMap);
    c.plant(board, kOverride);
    const tqtest::UseBoard use(board);
    tq::uci::Package current;
    const bool loaded = tq::uci::load_current("map", current);
    EXPECT_EQ(loaded, c.seen != kNothing);
    if (loaded) {
      EXPECT_EQ(current.find("lan1") != nullptr, c.seen == kConfig);
    }
    if (skip != nullptr) continue;
    const tqtest::UciRun real = tqtest::uci_cli(board, {"show", "map"});
    EXPECT_EQ(real.status == 0, loaded);
    if (loaded) {
      EXPECT_EQ(show("map", current), real.out);
    }
  }
  if (skip != nullptr) GTEST_SKIP() << "checked without the real uci: " << skip;
}

// Any local user may write under /tmp. A delta counts only when it is a record we or root left:
// one of another user's, one others may write, a second name of a file, or a link, is ignored.
TEST(PendingChanges, DeltaAnotherUserCouldPlantIsIgnored) {
  const std::string delta = "map.settings.country_code='XX'\n";
  const struct {
    const char *what;
    bool counts;
    void (*plant)(const tqtest::Board &board, const std::string &path);
  } cases[] = {
      {"ours", true, [](const tqtest::Board &, const std::string &) {}},
      {"another user's", false,
       [](const tqtest::Board &, const std::string &p) { ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0); }},
      {"group-writable", false,
       [](const tqtest::Board &, const std::string &p) { ASSERT_EQ(chmod(p.c_str(), 0664), 0); }},
      {"writable by others", false,
       [](const tqtest::Board &, const std::string &p) { ASSERT_EQ(chmod(p.c_str(), 0646), 0); }},
      {"with a second name", false,
       [](const tqtest::Board &b, const std::string &p) {
         ASSERT_EQ(link(p.c_str(), b.path("/tmp/other").c_str()), 0);
       }},
      {"a link to our file", false,
       [](const tqtest::Board &b, const std::string &p) {
         ASSERT_EQ(rename(p.c_str(), b.path("/tmp/ours").c_str()), 0);
         ASSERT_EQ(symlink(b.path("/tmp/ours").c_str(), p.c_str()), 0);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    tqtest::Board board;
    board.uci("map", kMap);
    board.write("/tmp/.uci/map", delta, 0644);
    c.plant(board, board.path("/tmp/.uci/map"));
    const tqtest::UseBoard use(board);
    const tq::ConfigStore store;
    char code[8] = "";
    ASSERT_TRUE(store.get("map", "settings", "country_code", code, sizeof code));
    EXPECT_STREQ(code, c.counts ? "XX" : "");
  }
}

// Bytes this process has read so far, whatever the load on the machine.
unsigned long long bytes_read() {
  FILE *f = std::fopen("/proc/self/io", "re");
  unsigned long long n = 0;
  if (f == nullptr || std::fscanf(f, "rchar: %llu", &n) != 1) ADD_FAILURE() << "no /proc/self/io";
  if (f != nullptr) std::fclose(f);
  return n;
}

TEST(PendingChanges, DeltaPastTheBoundIsIgnoredUnread) {
  const std::string line = "map.settings.country_code='XX'\n";
  const struct {
    const char *what;
    off_t size;
    bool counts;
  } cases[] = {
      {"at the bound", static_cast<off_t>(tq::uci::kDeltaLimit), true},
      {"one byte past it", static_cast<off_t>(tq::uci::kDeltaLimit) + 1, false},
      {"2 GiB, sparse", off_t{2} << 30, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    tqtest::Board board;
    board.uci("map", kMap);
    // Blank lines after the one that counts, then a hole up to the size.
    const size_t written = std::min(static_cast<size_t>(c.size), tq::uci::kDeltaLimit + 1);
    board.write("/tmp/.uci/map", line + std::string(written - line.size(), '\n'));
    ASSERT_EQ(truncate(board.path("/tmp/.uci/map").c_str(), c.size), 0);
    const tqtest::UseBoard use(board);
    tq::uci::Package p;
    const unsigned long long before = bytes_read();
    ASSERT_TRUE(tq::uci::load_current("map", p));
    const unsigned long long read = bytes_read() - before;
    const tq::uci::Option *code = p.find("settings")->find("country_code");
    EXPECT_EQ(code != nullptr, c.counts);
    EXPECT_LT(read, c.counts ? 2 * tq::uci::kDeltaLimit : 64 * 1024U) << read << " bytes read";
  }
}

// Each line finds its section and option by index: four times the lines cost about four times
// the name comparisons (a walk over the sections before made it sixteen, and a 1 MB delta of new
// sections took seconds).
TEST(PendingChanges, ReplayWorkGrowsWithTheDeltaOnly) {
  const auto delta_of = [](unsigned sections) {
    std::string delta;
    for (unsigned i = 0; i < sections; ++i) {
      const std::string name = "map.s" + std::to_string(i);
      delta += name + "='port'\n" + name + ".mode='wan'\n";
      if (i % 4 == 0) delta += "-" + name + "\n";
      if (i % 8 == 1) delta += "@" + name + "='r" + std::to_string(i) + "'\n";
    }
    for (unsigned i = 0; i < sections / 4; ++i) delta += "map.lan1.o" + std::to_string(i) + "='x'\n";
    return delta + "map.lan1.o0='y'\n-map.lan1.o1\n";
  };
  const auto comparisons = [](const std::string &delta) {
    tq::uci::Package p;
    EXPECT_TRUE(tq::uci::parse(kMap, p));
    const size_t before = tq::uci::name_comparisons();
    tq::uci::apply_delta("map", delta, p);
    const size_t spent = tq::uci::name_comparisons() - before;
    EXPECT_EQ(p.find("lan1")->find("o0")->values.at(0), "y");
    EXPECT_EQ(p.find("lan1")->find("o1"), nullptr);
    EXPECT_EQ(p.find("s4"), nullptr);
    EXPECT_NE(p.find("s5"), nullptr);
    EXPECT_NE(p.find("r9"), nullptr);
    EXPECT_EQ(p.find("s9"), nullptr);
    return spent;
  };
  const size_t small = comparisons(delta_of(6000)), large = comparisons(delta_of(24000));
  EXPECT_GT(small, 0U);
  EXPECT_LT(large, 5 * small) << small << " comparisons, then " << large;
}

}  // namespace
