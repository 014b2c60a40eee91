/*
 * Checks the helpers that open and read kernel nodes, using real files in a scratch board
 * directory and a few fixed system paths. Tests create files with put, name them with at, and hand
 * the absolute path to the library. The fixture compares the number of open descriptors before and
 * after a test, so one left open on a success or failure path fails that test.
 */
#include "sys/sys_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace {

class SysFile : public testing::Test {
 protected:
  std::string at(const std::string &name) const { return board.path("/" + name); }
  std::string put(const std::string &name, const std::string &content) const {
    board.write("/" + name, content);
    return at(name);
  }
  // The board member already exists here and is destroyed after TearDown, so descriptors it holds
  // count on both sides.
  void SetUp() override { fds_before_ = tqtest::open_fd_count(); }
  void TearDown() override { EXPECT_EQ(tqtest::open_fd_count(), fds_before_); }
  tqtest::Board board;

 private:
  int fds_before_ = 0;
};

TEST_F(SysFile, OnlyRegularFilesOpenAndThenBlockAsUsual) {
  put("node", "1\n");
  ASSERT_EQ(symlink(at("node").c_str(), at("link").c_str()), 0);  // /sys entries are links
  ASSERT_EQ(symlink(at("nowhere").c_str(), at("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  // Opening a FIFO for plain reading waits for a writer, so a wrong order of checks would hang
  // here instead of failing. The entry at("") names the board directory itself.
  const struct {
    std::string path;
    bool opens;
  } cases[] = {
      {at("node"), true}, {at("link"), true},   {at("dangling"), false}, {at("fifo"), false},
      {at(""), false},    {"/dev/null", false}, {at("missing"), false},  {"", false},
  };
  for (const auto &c : cases) {
    const tq::UniqueFd fd = tq::open_sys_file(c.path.c_str());
    EXPECT_EQ(static_cast<bool>(fd), c.opens) << c.path;
    EXPECT_EQ(tq::sys_file_usable(c.path.c_str()), c.opens) << c.path;
    if (!fd) continue;
    // O_NONBLOCK is a status flag and FD_CLOEXEC a descriptor flag, hence two different fcntl
    // queries.
    const int flags = fcntl(fd.get(), F_GETFL);
    EXPECT_EQ(flags & O_NONBLOCK, 0) << c.path;
    EXPECT_NE(fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, 0) << c.path;
  }
  EXPECT_FALSE(tq::open_sys_file(nullptr));
}

TEST_F(SysFile, NextLineNeverSplitsALineItCannotHold) {
  const struct {
    std::string content;
    std::vector<std::string> lines;  // as read with an 8-byte buffer
  } cases[] = {
      {"abc\ndef\n", {"abc\n", "def\n"}},
      {"abcdef\n", {"abcdef\n"}},                         // 7 bytes and the NUL: just fits
      {"abcdefg\nxy\n", {"", "xy\n"}},                    // one byte too long: skipped whole
      {std::string(100000, 'x') + "\nend", {"", "end"}},  // no final line feed
      {std::string("a\0b\nc\n", 6), {"a", "c\n"}},        // a NUL ends the text, not the line
      {"", {}},
  };
  // A skipped line still yields one empty entry, and the line after it arrives intact. The NUL
  // case passes its length of 6, since a plain literal would end at the NUL.
  for (const auto &c : cases) {
    const tq::UniqueFile f = tq::open_sys_stream(put("lines", c.content).c_str());
    ASSERT_TRUE(f);
    std::vector<std::string> got;
    char buf[8];
    while (tq::next_line(f.get(), buf, sizeof buf)) got.emplace_back(buf);
    EXPECT_EQ(got, c.lines) << c.content.substr(0, 20);
  }
}

// The limit is inclusive: 8 bytes pass with a limit of 8 and fail with 7. The failure must also
// clear what the previous call left in text.
TEST_F(SysFile, WholeTextUpToItsLimit) {
  std::string text;
  EXPECT_TRUE(tq::read_sys_text(put("eight", "12345678").c_str(), text, 8));
  EXPECT_EQ(text, "12345678");
  EXPECT_FALSE(tq::read_sys_text(at("eight").c_str(), text, 7));
  EXPECT_EQ(text, "");
  // Kernel nodes report size 0 and are read to their end all the same.
  EXPECT_TRUE(tq::read_sys_text("/proc/self/status", text, 1 << 20));
  EXPECT_NE(text.find("Pid:"), std::string::npos);
  EXPECT_FALSE(tq::read_sys_text("/proc/self/status", text, 16));
  EXPECT_FALSE(tq::read_sys_text(at("missing").c_str(), text));
}

// A full buffer has no room for a NUL, so the returned count is the length, and the text is built
// from exactly 4 bytes.
TEST_F(SysFile, PrefixReadsAtMostTheBuffer) {
  char buf[4] = {};
  EXPECT_EQ(tq::read_sys_prefix(put("six", "abcdef").c_str(), buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(tq::read_sys_prefix(put("two", "ab").c_str(), buf, sizeof buf), 2);
  EXPECT_EQ(tq::read_sys_prefix(at("missing").c_str(), buf, sizeof buf), -1);
}

}  // namespace
