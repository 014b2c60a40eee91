#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <tq-utils.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "support/fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every function here must give back the descriptors it opened.
class ShellCapture : public testing::Test {
 protected:
  void SetUp() override { fds_before_ = tqtest::open_fd_count(); }
  void TearDown() override { EXPECT_EQ(tqtest::open_fd_count(), fds_before_); }

 private:
  int fds_before_ = 0;
};

using tqtest::take;

TEST_F(ShellCapture, WholeOutputIsCutAtSizeLessOneAndNothingIsWrittenPastTheSize) {
  struct Case {
    const char *cmd;
    size_t size;
    std::string want;
  } const cases[] = {
      {"printf 'abc\\n'", 1024, "abc\n"},
      {"printf 'abcdefghijklmnopqrst'", 8, "abcdefg"},
      {"printf 'ab\\000cd\\nef'", 64, "abef"},  // a NUL ends its piece, the next line still counts
      {"no-such-command-tq 2>/dev/null", 32, ""},
      {"printf x", 1, ""},
      {"head -c 3000 /dev/zero | tr '\\0' z", 2500, std::string(2499, 'z')},
  };
  for (const Case &c : cases) {
    std::string buf(c.size + 16, 'X');
    EXPECT_EQ(getShellCommandReturn(c.cmd, buf.data(), c.size), 0) << c.cmd;
    EXPECT_EQ(std::string(buf.c_str()), c.want) << c.cmd;
    // Searching from the end of the text, the first non-zero byte must be the guard at index
    // c.size. For size 8 and abcdefg the search starts at 7, finds the terminator there and stops
    // at 8.
    EXPECT_EQ(buf.find_first_not_of('\0', c.want.size()), c.size) << c.cmd << ": all zero up to the size";
    EXPECT_EQ(buf.substr(c.size), std::string(16, 'X')) << c.cmd;
  }
}

TEST_F(ShellCapture, WholeOutputToTheHeapIsExactAndNullWhenNothingIsPrinted) {
  char *text = getShellCommandReturnDynamic("head -c 2500 /dev/zero | tr '\\0' a; printf '\\n'");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), std::string(2500, 'a') + "\n");
  std::free(text);

  // NUL bytes are kept, so the bytes after the first NUL are there to be read.
  text = getShellCommandReturnDynamic("printf 'ab\\000cd'");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text, 6), std::string("ab\0cd\0", 6));
  std::free(text);

  const std::string big = take(getShellCommandReturnDynamic("seq 1 200000"));
  // Digits plus newline: 18 + 270 + 3600 + 45000 + 540000 bytes for the numbers of one to five
  // digits, and 100001 * 7 = 700007 for 100000 to 200000.
  EXPECT_EQ(big.size(), 1288895U);
  EXPECT_EQ(big.substr(big.size() - 14), "199999\n200000\n");

  EXPECT_EQ(getShellCommandReturnDynamic("true"), nullptr);
  EXPECT_EQ(getShellCommandReturnDynamic("no-such-command-tq 2>/dev/null"), nullptr);
}

TEST_F(ShellCapture, FirstLineIntoABuffer) {
  struct Case {
    const char *cmd;
    size_t size;
    int result;
    std::string want;
  } const cases[] = {
      {"printf 'one\\ntwo\\n'", 64, 0, "one"},
      {"printf 'one\\r\\ntwo'", 64, 0, "one\r"},  // the carriage return stays
      {"printf 'last'", 64, 0, "last"},
      {"printf '\\nsecond'", 64, 0, ""},
      {"printf 'abcdefghij\\n'", 5, 0, "abcd"},
      {"true", 16, -1, ""},
      {"no-such-command-tq 2>/dev/null", 16, -1, ""},
      {"yes", 16, 0, "y"},  // the pipe is closed after the line, ending an endless writer
  };
  for (const Case &c : cases) {
    std::string buf(c.size + 16, 'X');
    // The result tells an empty first line, 0, from no output at all, -1; the buffer holds an
    // empty string in both cases.
    EXPECT_EQ(getShellCommandReturnLine(c.cmd, buf.data(), c.size), c.result) << c.cmd;
    EXPECT_EQ(std::string(buf.c_str()), c.want) << c.cmd;
    EXPECT_EQ(buf.substr(c.size), std::string(16, 'X')) << c.cmd;
  }
}

TEST_F(ShellCapture, FirstLineToTheHeapStopsAtEitherLineEnd) {
  struct Case {
    const char *cmd;
    std::string want;
  } const cases[] = {
      {"head -c 200 /dev/zero | tr '\\0' q; printf '\\nrest\\n'", std::string(200, 'q')},
      {"printf '\\rafter\\n'", ""},
      {"printf 'ab\\rcd\\n'", "ab"},
      {"printf 'no line end'", "no line end"},
      {"true", ""},
      {"no-such-command-tq 2>/dev/null", ""},
      {"yes", "y"},
  };
  // Unlike the buffer variant, which keeps a carriage return, this one ends the line there: of ab,
  // a carriage return and cd, it gives ab.
  for (const Case &c : cases) EXPECT_EQ(take(getShellCommandReturnDynamicLine(c.cmd)), c.want) << c.cmd;
}

TEST_F(ShellCapture, NullArgumentsFailCleanly) {
  char buf[8] = "XXXXXXX";
  EXPECT_EQ(getShellCommandReturn(nullptr, buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "XXXXXXX");
  EXPECT_EQ(getShellCommandReturn("echo x", nullptr, 8), -1);
  EXPECT_EQ(getShellCommandReturnLine(nullptr, buf, sizeof buf), -1);
  EXPECT_EQ(getShellCommandReturnLine("echo x", nullptr, 8), -1);
  EXPECT_EQ(getShellCommandReturnDynamic(nullptr), nullptr);
  EXPECT_EQ(getShellCommandReturnDynamicLine(nullptr), nullptr);
  EXPECT_EQ(fork_exec(nullptr), -1);
}

bool wait_for_file(const std::string &path, std::string &content) {
  for (const auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    content = tqtest::read_file_at(path);
    // A final newline marks the content as complete; on a timeout the last text read stays in
    // content for the caller's failure message.
    if (!content.empty() && content.back() == '\n') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(ShellCapture, ForkExecReturnsAtOnceAndLeavesTheCommandDetached) {
  const tqtest::Board board;
  const std::string report = board.path("/report");
  const std::string cmd = "{ readlink /proc/self/fd/2; awk '{print $4}' /proc/$$/stat; echo $$; } > " + report +
                          ".tmp; mv " + report + ".tmp " + report + "; exec sleep 300";
  EXPECT_EQ(fork_exec(cmd.c_str()), 0);
  EXPECT_EQ(fork_exec("no-such-command-tq"), 0);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child of ours is left behind";
  EXPECT_EQ(errno, ECHILD);

  std::string content;
  ASSERT_TRUE(wait_for_file(report, content)) << content;
  std::string out, parent, pid;
  std::istringstream lines(content);
  std::getline(lines, out);
  std::getline(lines, parent);
  std::getline(lines, pid);
  EXPECT_EQ(out, "/dev/null");
  EXPECT_NE(std::atoi(parent.c_str()), getpid());
  ASSERT_GT(std::atoi(pid.c_str()), 1);
  // fork_exec returned while the command still runs: it did not wait for it.
  EXPECT_EQ(kill(std::atoi(pid.c_str()), 0), 0);
  kill(std::atoi(pid.c_str()), SIGKILL);
}

TEST(ForkExec, HostStdioBuffersAreNotFlushedByTheChildren) {
  const tqtest::Board board;
  const std::string out = board.path("/stdout");
  tqtest::in_child([&] {
    ASSERT_NE(std::freopen(out.c_str(), "w", stdout), nullptr);
    // Full buffering keeps the text in memory across the fork; a child that flushed its inherited
    // copy would leave onceonce in the file.
    std::setvbuf(stdout, nullptr, _IOFBF, 4096);
    std::fputs("once", stdout);
    ASSERT_EQ(fork_exec("true"), 0);
    std::fflush(stdout);
    EXPECT_EQ(tqtest::read_file_at(out), "once");
  });
}

}  // namespace
