// Files past 2 GiB and 4 GiB: where 32-bit off_t, long or size_t would truncate a size. The files
// are sparse, so they cost no disk space.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/fixture.h"

namespace {

static_assert(sizeof(off_t) == 8, "32-bit builds must use 64-bit file offsets");

constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;

std::string sparse_file(const tqtest::Board &board, const std::string &name, std::uint64_t size) {
  const std::string path = board.path("/" + name);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  close(fd);
  return path;
}

TEST(LargeFiles, ExistAndDoNotFitSmallBuffers) {
  tqtest::Board board;
  for (const std::uint64_t size : {3 * GiB, 4 * GiB + 10}) {
    const std::string path = sparse_file(board, "big", size);
    EXPECT_EQ(check_file_is_exist(path.c_str()), 1) << size;
    char buf[64];
    EXPECT_EQ(read_file(path.c_str(), buf, sizeof buf), -1) << size;
  }
}

// Where size_t is 32 bits a size of 4 GiB or more cannot be held, and 4 GiB - 1 plus the NUL wraps
// to a zero-byte allocation that the read would overrun.
TEST(LargeFiles, WholeFileReadRefusesSizesThatSizeTCannotHold) {
  if (sizeof(size_t) > 4) GTEST_SKIP() << "every file size fits a 64-bit size_t";
  tqtest::Board board;
  for (const std::uint64_t size : {4 * GiB - 1, 4 * GiB, 4 * GiB + 10}) {
    char *text = read_file_malloc(sparse_file(board, "big", size).c_str());
    EXPECT_EQ(text, nullptr) << size;
    std::free(text);
  }
}

}  // namespace
