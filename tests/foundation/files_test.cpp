/*
 * Runs the file helpers against real files below a test board's root and pins their results, what
 * they leave in the caller's buffer and how they fail. The fixture builds paths and contents; the
 * helpers then get plain C paths. Cases that could loop forever or exhaust the stack run in a
 * child process, so that they cannot take the whole test program with them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tq-utils.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/fixture.h"

namespace {

using tqtest::write_file_at;

class FileHelpers : public ::testing::Test {
 protected:
  // Only builds the path and creates nothing, which is how tests name missing files.
  std::string at(const std::string &name) const { return board.path("/" + name); }
  std::string put(const std::string &name, const std::string &content) const {
    write_file_at(at(name), content);
    return at(name);
  }
  // GoogleTest builds a new fixture object for each test, so every test has its own board.
  tqtest::Board board;
};

TEST_F(FileHelpers, FirstLineDropsOnlyTheLineFeed) {
  // The size counts the NUL: with 4, "abcdef" is cut to the three characters "abc". Carriage
  // returns and trailing blanks survive.
  struct {
    const char *content;
    int size;
    const char *expected;
  } cases[] = {
      {"abc\n", 32, "abc"},   {"abc\r\n", 32, "abc\r"},  {"abc  \n", 32, "abc  "},
      {"abcdef\n", 4, "abc"}, {"one\ntwo\n", 32, "one"}, {"no newline", 32, "no newline"},
  };
  for (const auto &c : cases) {
    char buf[32];
    // Filled with a visible character, so that a missing NUL shows up in the comparison.
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(read_file_oneline(put("f", c.content).c_str(), buf, c.size), 0);
    EXPECT_STREQ(buf, c.expected) << c.content;
  }
}

TEST_F(FileHelpers, FirstLineOfEmptyOrMissingFile) {
  char buf[8] = "keep";
  EXPECT_EQ(read_file_oneline(put("empty", "").c_str(), buf, sizeof buf), 0);
  // An empty file counts as success but leaves the buffer alone, so a caller that checks only the
  // result must set the buffer beforehand.
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(read_file_oneline(at("missing").c_str(), buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(read_file_oneline(nullptr, buf, sizeof buf), -1);
  // The file exists by now, so the failure comes from the null buffer alone.
  EXPECT_EQ(read_file_oneline(at("empty").c_str(), nullptr, 8), -1);
}

TEST_F(FileHelpers, NthLine) {
  const std::string two = put("two", "a\nb\n");
  char buf[16] = "";
  EXPECT_EQ(read_file_line(two.c_str(), buf, sizeof buf, 2), 0);
  EXPECT_STREQ(buf, "b");
  EXPECT_EQ(read_file_line(two.c_str(), buf, sizeof buf, 3), 0);
  EXPECT_STREQ(buf, "b\n");  // past the end: the last line as read
  // No line has the number 0, so the result is the same as past the end: success, with the last
  // line still carrying its line feed.
  EXPECT_EQ(read_file_line(two.c_str(), buf, sizeof buf, 0), 0);
  EXPECT_STREQ(buf, "b\n");
  // A line longer than the buffer counts as several reads.
  EXPECT_EQ(read_file_line(put("long", "abcdef\nx\n").c_str(), buf, 4, 2), 0);
  EXPECT_STREQ(buf, "def");
  EXPECT_EQ(read_file_line(at("missing").c_str(), buf, sizeof buf, 1), -1);
}

TEST_F(FileHelpers, OneByteBufferReadsNothingAndReturns) {
  // Each read of size - 1 = 0 bytes consumes nothing, so counting reads towards a line never ends.
  const std::string lines = put("lines", "a\nb\n"), empty = put("empty", "");
  // Covers numbers below, inside and past the file's lines, and an empty file; each must succeed
  // with an empty string.
  const struct {
    const std::string *path;
    int line;
  } cases[] = {{&lines, 0}, {&lines, -1}, {&lines, 1}, {&lines, 3}, {&empty, 0}, {&empty, 2}};
  tqtest::in_child([&] {
    // SIGALRM ends the child after five seconds, which turns an endless loop into a dead child
    // instead of a stalled test run.
    alarm(5);
    for (const auto &c : cases) {
      char buf[1] = {'X'};
      EXPECT_EQ(read_file_line(c.path->c_str(), buf, 1, c.line), 0) << *c.path << " line " << c.line;
      EXPECT_EQ(buf[0], '\0') << *c.path << " line " << c.line;
    }
    char buf[1] = {'X'};
    EXPECT_EQ(read_file_oneline(lines.c_str(), buf, 1), 0);
    EXPECT_EQ(buf[0], '\0');
  });
}

TEST_F(FileHelpers, WholeFileIntoBuffer) {
  char buf[8];
  std::memset(buf, 'X', sizeof buf);
  EXPECT_EQ(read_file(put("five", "12345").c_str(), buf, sizeof buf), 5);
  // The three bytes behind the content must be zero rather than 'X', so the whole buffer is
  // cleared and not just terminated.
  EXPECT_EQ(std::memcmp(buf, "12345\0\0\0", 8), 0);
  // Content that fills the buffer exactly is accepted with no room for a NUL, so callers must use
  // the returned length and not treat the buffer as a string.
  EXPECT_EQ(read_file(put("eight", "12345678").c_str(), buf, sizeof buf), 8);
  EXPECT_EQ(std::memcmp(buf, "12345678", 8), 0);
  EXPECT_EQ(read_file(put("nine", "123456789").c_str(), buf, sizeof buf), -1);
  // A file that is one byte too long leaves no partial content behind, only zeros.
  EXPECT_EQ(std::memcmp(buf, "\0\0\0\0\0\0\0\0", 8), 0);
  // Unlike the first-line reader, this one reports an empty file as a failure.
  EXPECT_EQ(read_file(put("empty", "").c_str(), buf, sizeof buf), -1);
  EXPECT_EQ(read_file(at("missing").c_str(), buf, sizeof buf), -1);
  EXPECT_EQ(read_file(nullptr, buf, sizeof buf), -1);
  EXPECT_EQ(read_file(at("five").c_str(), nullptr, 8), -1);
}

TEST_F(FileHelpers, WholeFileOnTheHeap) {
  // The length is passed explicitly, as std::string would otherwise stop at the embedded NUL. The
  // block must hold all three bytes plus a terminating NUL, and the caller frees it.
  char *block = read_file_malloc(put("three", std::string("a\0c", 3)).c_str());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block, "a\0c\0", 4), 0);
  std::free(block);
  EXPECT_EQ(read_file_malloc(put("empty", "").c_str()), nullptr);
  EXPECT_EQ(read_file_malloc("/proc/self/status"), nullptr);  // pseudo-file: size 0 in its status
  EXPECT_EQ(read_file_malloc(at("missing").c_str()), nullptr);
  EXPECT_EQ(read_file_malloc(nullptr), nullptr);
  // Size 0 as well, but opening it would wait for a writer that never comes.
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  EXPECT_EQ(read_file_malloc(at("fifo").c_str()), nullptr);
}

TEST_F(FileHelpers, WriteFile) {
  const std::string path = at("out");
  // The result is a success flag, not a byte count: five bytes written give 1.
  EXPECT_EQ(write_file(path.c_str(), "hello", 5), 1);
  EXPECT_EQ(tqtest::read_file_at(path), "hello");
  // Writing zero bytes returns 0, the same as a failure, yet the old content is gone. A result of
  // 0 therefore does not mean that the file is unchanged.
  EXPECT_EQ(write_file(path.c_str(), "x", 0), 0);
  EXPECT_EQ(tqtest::read_file_at(path), "");
  EXPECT_EQ(write_file(at("no/such/dir").c_str(), "x", 1), 0);
  EXPECT_EQ(write_file(nullptr, "x", 1), 0);
  EXPECT_EQ(write_file(path.c_str(), nullptr, 1), 0);
}

TEST(WriteFileFull, FlushFailureIsNotReportedAsWritten) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // The device opens normally and refuses the data with ENOSPC. Five bytes fit in a stdio buffer,
  // so the error may surface only when that buffer is flushed.
  EXPECT_EQ(write_file("/dev/full", "hello", 5), 0);
}

TEST_F(FileHelpers, Exists) {
  board.mkdir("/dir");
  put("file", "x");
  ASSERT_EQ(symlink(at("nowhere").c_str(), at("dangling").c_str()), 0);
  EXPECT_EQ(check_file_is_exist(at("dir").c_str()), 1);
  EXPECT_EQ(check_file_is_exist(at("file").c_str()), 1);
  // The check follows the link, so a link without a target counts as missing.
  EXPECT_EQ(check_file_is_exist(at("dangling").c_str()), 0);
  EXPECT_EQ(check_file_is_exist(at("missing").c_str()), 0);
  EXPECT_EQ(check_file_is_exist(nullptr), 0);
}

TEST_F(FileHelpers, CountsRegularFilesBelowADirectory) {
  put("tree/a", "1");
  put("tree/b", "2");
  ASSERT_EQ(symlink(at("tree/a").c_str(), at("tree/link").c_str()), 0);
  put("tree/sub/c", "3");
  put("tree/sub/d", "4");
  put("tree/sub/e", "5");
  // The files a, b, c, d and e make 5; neither the link to a regular file nor the directory sub is
  // counted.
  EXPECT_EQ(read_number_of_files(at("tree").c_str()), 5);
}

TEST_F(FileHelpers, ChildPathThatDoesNotFitFailsTheWalk) {
  // Directories whose own path is `length` characters long, each holding a subdirectory with a file.
  const auto tree_of_length = [&](const std::string &name, size_t length) {
    // The path grows in components of at most 200 characters, because Linux limits a single name
    // to 255. The loop goes on only while a slash and at least one more character fit; the length
    // check below catches a path that ends one short.
    std::string dir = at(name);
    while (dir.size() + 1 < length) dir += "/" + std::string(std::min<size_t>(200, length - dir.size() - 1), 'd');
    // Strips the board's root, since put adds it again.
    put(dir.substr(board.path("/").size()) + "/s/file", "1");
    EXPECT_EQ(dir.size(), length);
    return dir;
  };
  // The child "<dir>/s" needs length + 2 characters of a 511-character path.
  const std::string fits = tree_of_length("fits", 509), cut = tree_of_length("cut", 510);
  tqtest::in_child([&] {
    EXPECT_EQ(read_number_of_files(fits.c_str()), 1);
    // Cut to "<dir>/", the child would be the directory itself, walked until the stack runs out.
    EXPECT_EQ(read_number_of_files(cut.c_str()), -1);
  });
}

TEST_F(FileHelpers, UnreadableDirectoryFailsTheWalkWithoutEndingTheProcess) {
  testing::internal::CaptureStderr();
  const int missing = read_number_of_files(at("missing").c_str());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(missing, -1);
  EXPECT_EQ(err, "opendir: No such file or directory\n");
}

TEST_F(FileHelpers, UnreadableSubdirectoryFailsTheWholeWalk) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  put("tree/sub/c", "3");
  chmod(at("tree/sub").c_str(), 0);
  testing::internal::CaptureStderr();
  // A partial count would look like a valid one, so a single failing subdirectory turns the whole
  // result into -1.
  EXPECT_EQ(read_number_of_files(at("tree").c_str()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "opendir: Permission denied\n");
}

}  // namespace
