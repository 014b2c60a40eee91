/*
 * Checks how the library picks the resolver file and reads an interface's name servers from it.
 * Tests build a Board, make it current with UseBoard, put files under its /tmp, then call
 * get_resolv_file_path() and get_dns_by_interface(). The Board has to be constructed before the
 * UseBoard that refers to it, and so outlives it. Files change between calls within a test, so a
 * lookup must go by what is on disk at that moment.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture.h"

namespace {

// wan6 stands before wan, and wwan contains its name, so matching a header by prefix or substring
// would pick the wrong section.
const char *const kResolv =
    "# Interface wan6\n"
    "nameserver 2001:db8::53\n"
    "nameserver 2001:db8::54\n"
    "# Interface wan\n"
    "nameserver 192.0.2.53\n"
    "nameserver 192.0.2.54\n"
    "nameserver 192.0.2.55\n"
    "# Interface wwan\n"
    "nameserver 198.51.100.53\n"
    "# Interface lan2\n"
    "search lan\n"
    "nameserver 203.0.113.53\n"
    "# Interface guest\n"
    "search guest\n"
    "domain guest\n"
    "# Interface guest\n"
    "nameserver 198.51.100.99\n"
    "# Interface vpn\n"
    "nameserver 2001:0db8:0000:0000:0000:ff00:0042:8329\n";

TEST(DnsServers, FirstTwoRecordsOfTheInterfaceSection) {
  const tqtest::Board board;
  board.write("/tmp/resolv.conf.auto", kResolv);
  const tqtest::UseBoard use(board);
  struct Case {
    const char *iface;
    int rc;
    const char *dns1;
    const char *dns2;
    // With 10, nine characters and the terminating NUL fit, so the vpn address comes back as
    // 2001:0db8. With 0, nothing is written at all.
    size_t size1 = 46, size2 = 46;
  };
  const char *const keep = "untouched";
  // Two records count per section, whatever their kind. For lan2, "search lan" is the first, so
  // dns1 stays as it was and the server lands in dns2. For guest, search and domain use up the
  // first section without giving a server, and the lookup goes on to the second.
  const std::vector<Case> cases = {
      {"wan", 0, "192.0.2.53", "192.0.2.54"},  // the third is never returned
      {"wan6", 0, "2001:db8::53", "2001:db8::54"},
      {"wwan", 0, "198.51.100.53", keep},   // the next header uses up the second record
      {"lan2", 0, keep, "203.0.113.53"},    // a search record first
      {"guest", 0, "198.51.100.99", keep},  // a later section of the same name
      {"wa", -1, keep, keep},
      {"lan", -1, keep, keep},
      {"nosuch", -1, keep, keep},
      {"vpn", 0, "2001:0db8", keep, 10, 46},  // cut to the buffer
      {"vpn", 0, keep, keep, 0, 46},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.iface) + " sizes " + std::to_string(c.size1) + "/" + std::to_string(c.size2));
    char dns1[64], dns2[64];
    // Filled before each call, so that a buffer the call leaves alone can be told from one it
    // empties.
    std::strcpy(dns1, keep);
    std::strcpy(dns2, keep);
    EXPECT_EQ(get_dns_by_interface(c.iface, dns1, c.size1, dns2, c.size2), c.rc);
    EXPECT_STREQ(dns1, c.dns1);
    EXPECT_STREQ(dns2, c.dns2);
  }
  char dns[46] = "";
  EXPECT_EQ(get_dns_by_interface(nullptr, dns, sizeof dns, dns, sizeof dns), -1);
  // A null first buffer of size 0 is allowed, and the second server is still delivered.
  EXPECT_EQ(get_dns_by_interface("wan", nullptr, 0, dns, sizeof dns), 0);
  EXPECT_STREQ(dns, "192.0.2.54");
}

TEST(DnsServers, ResolverFileInTmpIsPreferredToTheSubfolder) {
  const tqtest::Board board;
  const tqtest::UseBoard use(board);
  const std::string in_tmp = board.path("/tmp/resolv.conf.auto");
  const std::string in_dir = board.path("/tmp/resolv.conf.d/resolv.conf.auto");
  char dns1[46] = "", dns2[46] = "";

  // Neither present: the /tmp path, which then cannot be opened.
  EXPECT_EQ(get_resolv_file_path("resolv.conf.auto"), in_tmp);
  EXPECT_EQ(get_dns_by_interface("wan", dns1, sizeof dns1, dns2, sizeof dns2), -1);

  board.write("/tmp/resolv.conf.d/resolv.conf.auto", "# Interface wan\nnameserver 192.0.2.1\n");
  EXPECT_EQ(get_resolv_file_path("resolv.conf.auto"), in_dir);
  EXPECT_EQ(get_dns_by_interface("wan", dns1, sizeof dns1, dns2, sizeof dns2), 0);
  EXPECT_STREQ(dns1, "192.0.2.1");

  board.write("/tmp/resolv.conf.auto", "# Interface wan\nnameserver 192.0.2.2\n");
  EXPECT_EQ(get_resolv_file_path("resolv.conf.auto"), in_tmp);
  EXPECT_EQ(get_dns_by_interface("wan", dns1, sizeof dns1, dns2, sizeof dns2), 0);
  EXPECT_STREQ(dns1, "192.0.2.2");

  // A FIFO in /tmp is no resolver file: the subfolder's is used, and nothing blocks.
  board.remove("/tmp/resolv.conf.auto");
  // Opening a FIFO for reading normally blocks until a writer comes, so a lookup that did so would
  // hang here.
  ASSERT_EQ(mkfifo(in_tmp.c_str(), 0644), 0);
  EXPECT_EQ(get_resolv_file_path("resolv.conf.auto"), in_dir);
  EXPECT_EQ(get_dns_by_interface("wan", dns1, sizeof dns1, dns2, sizeof dns2), 0);
  EXPECT_STREQ(dns1, "192.0.2.1");

  EXPECT_STREQ(get_resolv_file_path(nullptr), "");
}

// Any local user may create files in /tmp: only one root (or we) wrote, and no one else may
// change, is a resolver file.
TEST(DnsServers, AResolverFileAnotherUserCouldHaveWrittenIsIgnored) {
  const tqtest::Board board;
  const tqtest::UseBoard use(board);
  const std::string in_tmp = board.path("/tmp/resolv.conf.auto");
  const char *const planted = "# Interface wan\nnameserver 6.6.6.6\n";
  board.write("/tmp/resolv.conf.d/resolv.conf.auto", "# Interface wan\nnameserver 192.0.2.1\n");
  board.write("/elsewhere", planted);
  struct Case {
    const char *name;
    std::function<void()> plant;
  };
  // Each closure plants one unacceptable file at the /tmp path. An ASSERT inside a closure returns
  // from that closure only; the loop still runs its checks.
  const std::vector<Case> cases = {
      {"another user's",
       [&] {
         board.write("/tmp/resolv.conf.auto", planted);
         ASSERT_EQ(chown(in_tmp.c_str(), 65534, 65534), 0);
       }},
      {"group-writable", [&] { board.write("/tmp/resolv.conf.auto", planted, 0664); }},
      {"world-writable", [&] { board.write("/tmp/resolv.conf.auto", planted, 0646); }},
      {"a second name", [&] { ASSERT_EQ(link(board.path("/elsewhere").c_str(), in_tmp.c_str()), 0); }},
      {"a link", [&] { ASSERT_EQ(symlink(board.path("/elsewhere").c_str(), in_tmp.c_str()), 0); }},
      // Sparse: costs no disk, and reading it through would take hours.
      {"1 TiB",
       [&] {
         board.write("/tmp/resolv.conf.auto", planted);
         ASSERT_EQ(truncate(in_tmp.c_str(), 1LL << 40), 0);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's" && geteuid() != 0) continue;  // chown needs root
    c.plant();
    EXPECT_EQ(get_resolv_file_path("resolv.conf.auto"), board.path("/tmp/resolv.conf.d/resolv.conf.auto"));
    char dns1[46] = "", dns2[46] = "";
    EXPECT_EQ(get_dns_by_interface("wan", dns1, sizeof dns1, dns2, sizeof dns2), 0);
    EXPECT_STREQ(dns1, "192.0.2.1");
    // link() and symlink() fail on an existing name, so the path must be free before the next case
    // plants its file.
    board.remove("/tmp/resolv.conf.auto");
  }
  // In the subfolder too.
  ASSERT_EQ(chmod(board.path("/tmp/resolv.conf.d/resolv.conf.auto").c_str(), 0666), 0);
  char dns[46] = "";
  // The subfolder's file is now the only candidate, and being writable by everyone it is refused,
  // so no server can be read.
  EXPECT_EQ(get_dns_by_interface("wan", dns, sizeof dns, dns, sizeof dns), -1);
}

TEST(DnsServers, ResolverPathStaysValidWhileAnotherThreadAsks) {
  const tqtest::Board board;
  const tqtest::UseBoard use(board);
  const char *mine = get_resolv_file_path("a");
  std::string theirs;
  // The path is copied inside the thread, in case its storage ends with the thread. join() makes
  // sure the second call is over before the first pointer is read.
  std::thread([&] { theirs = get_resolv_file_path("b"); }).join();
  EXPECT_EQ(std::string(mine), board.path("/tmp/a"));
  EXPECT_EQ(theirs, board.path("/tmp/b"));
}

}  // namespace
