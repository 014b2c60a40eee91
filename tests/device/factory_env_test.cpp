#include <gtest/gtest.h>
#include <tq-utils.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace {

// fw_printenv prints NAME=VALUE for the variables it knows and nothing for others.
void env_board(const tqtest::Board &board) {
  board.write("/etc/fw_env_tq.config", "/dev/mtd1 0x0 0x10000 0x10000\n");
  board.tool("fw_printenv",
             "case \"$3\" in partner) echo partner=kestrel ;; url) echo url=http://a/?x=1=2 ;;"
             " serial) printf 'serial=SN1\\r\\nnext=1\\n' ;; esac");
}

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
  buf[0] = 'x';
  EXPECT_EQ(read_tq_env("unknown", buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
}

TEST(ReadTqEnv, RefusesNamesBeforeRunningAnything) {
  tqtest::Board board;
  env_board(board);
  const tqtest::UseBoard use(board);
  char buf[64];
  const std::string longest(91, 'a');
  for (const std::string &bad : std::vector<std::string>{"", "a-b", "a.b", "a b", "a;b", "$(id)", "\xc3\xa9", std::string(92, 'a')})
    EXPECT_EQ(read_tq_env(bad.c_str(), buf, sizeof buf), -1) << bad;
  EXPECT_EQ(read_tq_env(nullptr, buf, sizeof buf), -1);
  EXPECT_TRUE(board.calls("fw_printenv").empty());
  EXPECT_EQ(read_tq_env(longest.c_str(), buf, sizeof buf), -1);  // accepted, but not set
  EXPECT_EQ(board.calls("fw_printenv").size(), 1U);
  EXPECT_EQ(read_tq_env("partner", nullptr, 8), -1);
  EXPECT_EQ(read_tq_env("partner", buf, 0), -1);
  EXPECT_EQ(board.calls("fw_printenv").size(), 1U);
}

TEST(ReadTqEnv, NeedsTheEnvironmentConfiguration) {
  tqtest::Board board;
  env_board(board);
  board.remove("/etc/fw_env_tq.config");
  const tqtest::UseBoard use(board);
  char buf[16];
  EXPECT_EQ(read_tq_env("partner", buf, sizeof buf), -1);
  EXPECT_TRUE(board.calls().empty());
}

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
  board.write("/etc/fw_env_tq.config", "/dev/mtd1 0x0 0x10000 0x10000\n");
  EXPECT_EQ(read_tq_partner(buf, sizeof buf), -1);
  EXPECT_TRUE(board.calls().empty());
}

TEST(ReadTqPartner, AnUnwritableCacheIsSkipped) {
  tqtest::Board board;
  env_board(board);  // no /tmp folder under the root
  const tqtest::UseBoard use(board);
  char buf[32] = {};
  EXPECT_EQ(read_tq_partner(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "kestrel");
  EXPECT_FALSE(std::filesystem::exists(board.path("/tmp/tq_partner")));
}

}  // namespace
