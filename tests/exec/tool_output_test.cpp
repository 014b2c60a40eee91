// The library's own tool runs: a tool that never ends, or leaves a child holding the pipe, costs
// its caller the bound and no more, and leaves no process behind.
#include "exec/tool_output.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/fixture.h"

namespace {

using tqtest::take;

TEST(ToolOutput, AToolLeavingAChildOnThePipeEndsAtTheBoundWithItsOutputAndItsGroupKilled) {
  const tqtest::Board board;
  const std::string pidfile = board.path("/sleeper");
  const int fds_before = tqtest::open_fd_count();
  // The shell waits on a grandchild that holds the pipe: killing the shell alone would not end the read.
  const std::string cmd = "sleep 600 & echo $! > " + pidfile + "; echo partial; wait";
  const std::string out = take(tq::exec::tool_output(cmd.c_str()));
  EXPECT_EQ(out, "partial\n");
  const pid_t sleeper = std::atoi(tqtest::read_file_at(pidfile).c_str());
  ASSERT_GT(sleeper, 0);
  for (int i = 0; i < 500 && tqtest::process_running(sleeper); ++i) usleep(10000);
  EXPECT_FALSE(tqtest::process_running(sleeper)) << "the grandchild outlived the bound";
  EXPECT_EQ(tqtest::open_fd_count(), fds_before);
}

// Without a shell of ours the tool is the group: at tq_exec's limit its children go with it.
TEST(ToolExec, AToolPastTheLimitIsKilledWithItsChildren) {
  const tqtest::Board board;
  const std::string pidfile = board.path("/sleeper");
  const std::string script = "sleep 600 & echo $! > " + pidfile + "; exec sleep 600";
  int status = -1;
  EXPECT_EQ(tq::exec::tool_exec(&status, "/bin/sh", "-c", script.c_str(), static_cast<const char *>(nullptr)), -1);
  EXPECT_EQ(errno, ETIME);
  const pid_t sleeper = std::atoi(tqtest::read_file_at(pidfile).c_str());
  ASSERT_GT(sleeper, 0);
  for (int i = 0; i < 500 && tqtest::process_running(sleeper); ++i) usleep(10000);
  EXPECT_FALSE(tqtest::process_running(sleeper)) << "the tool's child outlived the limit";
}

TEST(ToolOutput, EveryFormKeepsTheExportedCaptureResultsWithinTheBound) {
  char buf[16] = {};
  EXPECT_EQ(tq::exec::tool_output("printf 'one\\ntwo'", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "one\ntwo");
  EXPECT_EQ(tq::exec::tool_line("printf 'one\\ntwo'", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "one");
  EXPECT_EQ(take(tq::exec::tool_line("printf 'a\\rb'")), "a");
  EXPECT_EQ(take(tq::exec::tool_line("yes")), "y");  // the pipe closes after the line
  // A shell that closed its output and goes on running is killed at the bound too.
  EXPECT_EQ(tq::exec::tool_line("echo first; exec >&-; sleep 600", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "first");
}

TEST(ToolOutput, AbandoningKillsTheRunningToolAndRefusesLaterOnes) {
  EXPECT_EXIT(
      {
        char *out = reinterpret_cast<char *>(1);
        std::thread stuck([&] { out = tq::exec::tool_output("sleep 600"); });
        usleep(100000);
        tq_abandon_tools();
        stuck.join();
        char buf[8];
        const bool refused = tq::exec::tool_output("echo x", buf, sizeof buf) == -1;
        std::_Exit(out == nullptr && refused ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
