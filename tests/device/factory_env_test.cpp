/*
 * Checks how factory variables are read through fw_printenv and how the partner code is cached in
 * /tmp/tq_partner. env_board supplies the configuration file and a scripted tool; the tests then
 * compare the return value, the buffer and the recorded calls, since the call log is what tells a
 * cached or refused answer from a fresh lookup. The last test puts foreign entries at the cache
 * path and expects the code to come from the tool again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace {

// fw_printenv prints NAME=VALUE for the variables it knows and nothing for others.
void env_board(const tqtest::Board &board) {
  board.write("/etc/fw_env_tq.config", "/dev/mtd1 0x0 0x10000 0x10000\n");
  // The variable name is the third argument, after -c and the configuration path. The url value
  // holds further equals signs, and serial prints a carriage return and a second line, to test
  // where a value starts and ends.
  board.tool("fw_printenv",
             "case \"$3\" in partner) echo partner=kestrel ;; url) echo url=http://a/?x=1=2 ;;"
             " serial) printf 'serial=SN1\\r\\nnext=1\\n' ;; esac");
}

// A value that does not fit is cut and still counts as success: "kestrel" in 4 bytes becomes "kes"
// plus the terminator.
TEST(ReadTqEnv, ValueAfterTheFirstEquals) {
  tqtest::Board board;
  env_board(board);
  const tqtest::UseBoard use(board);
  char buf[64] = {};
  EXPECT_EQ(read_tq_env("url", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "http://a/?x=1=2");
  EXPECT_EQ(board.calls("fw_printenv"),
            std::vector<std::string>{"fw_printenv -c " + board.path("/etc/fw_env_tq.config") + " url"});
  EXPECT_EQ(read_tq_env("serial", buf, sizeof buf), 0);  // first line only, without its line end
  EXPECT_STREQ(buf, "SN1");
  char small[4] = {};
  EXPECT_EQ(read_tq_env("partner", small, sizeof small), 0);
  EXPECT_STREQ(small, "kes");
  // Dirties the buffer so the check below can show that a failed lookup empties it.
  buf[0] = 'x';
  EXPECT_EQ(read_tq_env("unknown", buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
}

// A refused name and an unset variable both return -1, so the call log has to tell them apart: no
// run for the bad names, one run for the name of 91 characters, the longest accepted. A null or
// zero-sized buffer adds no run either.
TEST(ReadTqEnv, RefusesNamesBeforeRunningAnything) {
  tqtest::Board board;
  env_board(board);
  const tqtest::UseBoard use(board);
  char buf[64];
  const std::string longest(91, 'a');
  for (const std::string &bad :
       std::vector<std::string>{"", "a-b", "a.b", "a b", "a;b", "$(id)", "\xc3\xa9", std::string(92, 'a')})
    EXPECT_EQ(read_tq_env(bad.c_str(), buf, sizeof buf), -1) << bad;
  EXPECT_EQ(read_tq_env(nullptr, buf, sizeof buf), -1);
  EXPECT_TRUE(board.calls("fw_printenv").empty());
  EXPECT_EQ(read_tq_env(longest.c_str(), buf, sizeof buf), -1);  // accepted, but not set
  EXPECT_EQ(board.calls("fw_printenv").size(), 1U);
  EXPECT_EQ(read_tq_env("partner", nullptr, 8), -1);
  EXPECT_EQ(read_tq_env("partner", buf, 0), -1);
  EXPECT_EQ(board.calls("fw_printenv").size(), 1U);
}

// Without the configuration file the tool is not started at all, although it is there and would
// answer.
TEST(ReadTqEnv, NeedsTheEnvironmentConfiguration) {
  tqtest::Board board;
  env_board(board);
  board.remove("/etc/fw_env_tq.config");
  const tqtest::UseBoard use(board);
  char buf[16];
  EXPECT_EQ(read_tq_env("partner", buf, sizeof buf), -1);
  EXPECT_TRUE(board.calls().empty());
}

// The first call asks the tool and stores the full line; the second is answered from that file, so
// the count stays at 1.
TEST(ReadTqPartner, CachedForTheBoot) {
  tqtest::Board board;
  env_board(board);
  board.mkdir("/tmp");
  const tqtest::UseBoard use(board);
  char small[4] = {};
  EXPECT_EQ(read_tq_partner(small, sizeof small), 0);
  EXPECT_STREQ(small, "kes");
  EXPECT_EQ(board.read("/tmp/tq_partner"), "kestrel\n");  // a short first buffer does not cut the cache
  char buf[32] = {};
  EXPECT_EQ(read_tq_partner(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "kestrel");
  EXPECT_EQ(board.calls("fw_printenv").size(), 1U);
  EXPECT_EQ(read_tq_partner(nullptr, 8), -1);
}

TEST(ReadTqPartner, AMissingCodeIsCachedAsABareNewline) {
  tqtest::Board board;
  env_board(board);
  board.remove("/etc/fw_env_tq.config");
  board.mkdir("/tmp");
  const tqtest::UseBoard use(board);
  char buf[32] = {};
  EXPECT_EQ(read_tq_partner(buf, sizeof buf), -1);
  EXPECT_EQ(board.read("/tmp/tq_partner"), "\n");
  // With the file back a fresh lookup would find "kestrel", so the second -1 shows that the cached
  // newline gave the answer.
  board.write("/etc/fw_env_tq.config", "/dev/mtd1 0x0 0x10000 0x10000\n");
  EXPECT_EQ(read_tq_partner(buf, sizeof buf), -1);
  EXPECT_TRUE(board.calls().empty());
}

// Failing to store the code does not fail the call, and the folder is not created for it.
TEST(ReadTqPartner, AnUnwritableCacheIsSkipped) {
  tqtest::Board board;
  env_board(board);  // no /tmp folder under the root
  const tqtest::UseBoard use(board);
  char buf[32] = {};
  EXPECT_EQ(read_tq_partner(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "kestrel");
  EXPECT_FALSE(std::filesystem::exists(board.path("/tmp/tq_partner")));
}

// What another local user may leave at /tmp/tq_partner (the folder is everyone's): none of it is
// believed, none of it makes root read or write through it, and the call never blocks.
TEST(ReadTqPartner, PlantedCacheEntriesCountAsAbsent) {
  // plant runs once the board has its tool, /tmp and /secret, and gets the full path of the cache
  // entry. cache_rewritten tells whether a regular file must have replaced the entry afterwards;
  // the folder is the one case where it stays.
  struct Case {
    const char *what;
    std::function<void(const tqtest::Board &, const std::string &cache)> plant;
    bool cache_rewritten;
  };
  const std::vector<Case> cases = {
      {"link to a root-only file",
       [](const tqtest::Board &b, const std::string &cache) {
         ASSERT_EQ(symlink(b.path("/secret").c_str(), cache.c_str()), 0);
       },
       true},
      {"hard link to a root-only file",
       [](const tqtest::Board &b, const std::string &cache) {
         ASSERT_EQ(link(b.path("/secret").c_str(), cache.c_str()), 0) << std::strerror(errno);
       },
       true},
      {"dangling link",
       [](const tqtest::Board &b, const std::string &cache) {
         // The link's target does not exist, so writing through the link would create it; the
         // check on /made-by-root below catches that.
         ASSERT_EQ(symlink(b.path("/made-by-root").c_str(), cache.c_str()), 0);
       },
       true},
      {"link planted while the environment is read",
       [](const tqtest::Board &b, const std::string &cache) {
         // The scripted tool itself makes the link, so the entry appears after the cache was
         // looked up and before the code is stored.
         b.tool("fw_printenv", "ln -s '" + b.path("/secret") + "' '" + cache + "'; echo partner=kestrel");
       },
       true},
      {"FIFO", [](const tqtest::Board &, const std::string &cache) { ASSERT_EQ(mkfifo(cache.c_str(), 0666), 0); },
       true},
      {"another user's file",
       [](const tqtest::Board &b, const std::string &cache) {
         if (geteuid() != 0) return;  // only root gives a file away; the case is then the plain miss
         b.write("/tmp/tq_partner", "forged\n");
         ASSERT_EQ(chown(cache.c_str(), 65534, 65534), 0) << std::strerror(errno);
       },
       true},
      {"a file anyone may write",
       [](const tqtest::Board &b, const std::string &cache) {
         b.write("/tmp/tq_partner", "forged\n");
         // chmod sets exactly these bits, whereas a mode given at creation would be narrowed by
         // the umask.
         ASSERT_EQ(chmod(cache.c_str(), 0666), 0);
       },
       true},
      {"a file its group may write",
       [](const tqtest::Board &b, const std::string &cache) {
         b.write("/tmp/tq_partner", "forged\n");
         ASSERT_EQ(chmod(cache.c_str(), 0664), 0);
       },
       true},
      {"folder", [](const tqtest::Board &b, const std::string &) { b.mkdir("/tmp/tq_partner"); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The child process also keeps the alarm to itself: its signal ends this case alone.
    tqtest::in_child([&] {
      alarm(10);  // a call that blocks fails the case instead of the whole run
      const tqtest::Board board;
      env_board(board);
      board.mkdir("/tmp");
      board.write("/secret", "root-only\n", 0600);
      const std::string cache = board.path("/tmp/tq_partner");
      c.plant(board, cache);
      // A failed ASSERT inside plant leaves only that lambda, so the case has to be stopped here.
      if (testing::Test::HasFatalFailure()) return;
      const tqtest::UseBoard use(board);
      char buf[32] = {};
      EXPECT_EQ(read_tq_partner(buf, sizeof buf), 0);
      EXPECT_STREQ(buf, "kestrel");
      // One run means that the planted entry was passed over and the tool was asked.
      EXPECT_EQ(board.calls("fw_printenv").size(), 1U);
      EXPECT_EQ(board.read("/secret"), "root-only\n");
      EXPECT_FALSE(std::filesystem::exists(board.path("/made-by-root")));
      struct stat st {};
      // lstat does not follow links, so a link still in place would fail the regular-file check
      // below.
      ASSERT_EQ(lstat(cache.c_str(), &st), 0);
      if (!c.cache_rewritten) return;
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_uid, geteuid());
      // The mask also covers the set-user-ID, set-group-ID and sticky bits, so the mode must be
      // 0644 and nothing more.
      EXPECT_EQ(st.st_mode & 07777, 0644U);
      EXPECT_EQ(board.read("/tmp/tq_partner"), "kestrel\n");
      EXPECT_EQ(read_tq_partner(buf, sizeof buf), 0);  // and now it is ours, and believed
      EXPECT_EQ(board.calls("fw_printenv").size(), 1U);
    });
  }
}

}  // namespace
