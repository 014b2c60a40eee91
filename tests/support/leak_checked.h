// Tests whose code starts processes and opens descriptors: each test must leave neither behind.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>

#include "support/fixture.h"

namespace tqtest {

class LeakCheckedTest : public testing::Test {
 protected:
  void SetUp() override { fds_before_ = open_fd_count(); }
  void TearDown() override {
    EXPECT_EQ(open_fd_count(), fds_before_);
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child is left behind";
    EXPECT_EQ(errno, ECHILD);
  }

 private:
  int fds_before_ = 0;
};

}  // namespace tqtest
