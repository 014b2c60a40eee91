// What the writer puts out reads back as the same configuration, whatever the values hold.
#include "uci/uci_writer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/fixture.h"
#include "uci/uci_text.h"

// fsync and rename, interposed for this test program, so that the order the writer syncs and renames
// in can be seen: while `recording` is set each call is noted with the paths it concerns.
namespace {
bool recording = false;
std::vector<std::string> calls;

template <class F>
F next_definition(const char *name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

std::string fd_path(int fd) {
  char link[64], target[PATH_MAX] = {};
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  return readlink(link, target, sizeof target - 1) > 0 ? target : "?";
}
}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = next_definition<int (*)(int)>("fsync");
  if (recording) calls.push_back("fsync " + fd_path(fd));
  return real(fd);
}

extern "C" int rename(const char *from, const char *to) {
  static const auto real = next_definition<int (*)(const char *, const char *)>("rename");
  if (recording) calls.push_back(std::string("rename ") + from + " " + to);
  return real(from, to);
}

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

// A power cut must find the old file or the whole new one: the new text is on disk before the
// rename, and the rename is on disk before we report success.
TEST(UciWriter, SyncsTheFileThenRenamesThenSyncsTheFolder) {
  tqtest::Board board;
  board.uci("network", "config device\n\toption name 'eth0'\n");
  const std::string folder = board.path("/etc/config"), path = folder + "/network";
  tq::uci::LockedConfigFile file;
  ASSERT_TRUE(file.open(path.c_str()));
  calls.clear();
  recording = true;
  const bool replaced = file.replace("\nconfig device\n\toption name 'eth1'\n\n");
  recording = false;
  ASSERT_TRUE(replaced);
  ASSERT_EQ(calls.size(), 3U) << testing::PrintToString(calls);
  const std::string prefix = "fsync " + folder + "/.network.";
  ASSERT_EQ(calls[0].rfind(prefix, 0), 0U) << calls[0];
  const std::string temp = calls[0].substr(6);
  EXPECT_EQ(calls[1], "rename " + temp + " " + path);
  EXPECT_EQ(calls[2], "fsync " + folder);
  EXPECT_EQ(board.read("/etc/config/network"), "\nconfig device\n\toption name 'eth1'\n\n");
}

}  // namespace
