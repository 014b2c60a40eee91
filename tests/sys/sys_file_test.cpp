/*
 * Checks that system files open only when they are regular files, that a FIFO is not opened even
 * for a moment, and that the line, whole-text and prefix readers keep to their limits. The fixture
 * gives each test a board folder and compares the number of open descriptors before and after it.
 * A failed return cannot show that a FIFO was opened briefly, so a thread blocked in writing to it
 * serves as the detector, while a second thread may swap a link between a file and that FIFO. Both
 * threads end before the test does, so that their descriptors do not disturb the count.
 */
#include "sys/sys_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/fixture.h"
#include "sys/tmp_record.h"

namespace {

// The board is a member, so it exists before SetUp counts and outlives TearDown: whatever it holds
// open is in both counts. Descriptors owned by a test's locals are closed before TearDown.
class SysFile : public testing::Test {
 protected:
  // An empty name gives the board's folder itself, which the tests use as a directory.
  std::string at(const std::string &name) const { return board.path("/" + name); }
  // Returns the full path, so that a file can be written and opened in one expression.
  std::string put(const std::string &name, const std::string &content) const {
    board.write("/" + name, content);
    return at(name);
  }
  void SetUp() override { fds_before_ = tqtest::open_fd_count(); }
  void TearDown() override { EXPECT_EQ(tqtest::open_fd_count(), fds_before_); }
  tqtest::Board board;

 private:
  int fds_before_ = 0;
};

// Links count by their target: one to a regular file opens, a dangling one does not.
// sys_file_usable() must agree with the open in each case.
TEST_F(SysFile, OnlyRegularFilesOpenAndThenBlockAsUsual) {
  put("node", "1\n");
  ASSERT_EQ(symlink(at("node").c_str(), at("link").c_str()), 0);  // /sys entries are links
  ASSERT_EQ(symlink(at("nowhere").c_str(), at("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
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
    const int flags = fcntl(fd.get(), F_GETFL);
    // A caller must get an ordinary blocking descriptor, however it was opened, and one that
    // commands started later do not inherit.
    EXPECT_EQ(flags & O_NONBLOCK, 0) << c.path;
    EXPECT_NE(fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, 0) << c.path;
  }
  EXPECT_FALSE(tq::open_sys_file(nullptr));
}

// A writer blocked in open() on a FIFO wakes as soon as anything opens the FIFO for reading, even
// without blocking and closed at once: counts how often that happened.
class BlockedFifoWriter {
 public:
  explicit BlockedFifoWriter(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { run(); }) {}
  ~BlockedFifoWriter() { stop(); }
  // Releases the writer for good; how often something else released it before.
  int stop() {
    // Set before the opens below, so that the wake-ups they cause are not counted in run().
    done_ = true;
    // One open is not enough: the writer may have seen `done_` unset and not yet have reached its
    // own open(). Repeating until it reports its exit catches it whenever it blocks.
    while (!exited_) {
      const int fd = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
      sched_yield();
    }
    // stop() runs again from the destructor after a test has called it, and a thread can be joined
    // only once.
    if (thread_.joinable()) thread_.join();
    return released_;
  }
  int released() const { return released_; }

 private:
  void run() {
    while (!done_) {
      // Blocks until something opens the FIFO for reading, so returning with a descriptor is
      // itself the evidence.
      const int fd = open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) close(fd);
      if (fd >= 0 && !done_) ++released_;
    }
    exited_ = true;
  }
  std::string fifo_;
  std::atomic<bool> done_{false}, exited_{false};
  std::atomic<int> released_{0};
  // Declared last, so that the path and the flags are initialised before the thread starts to use
  // them.
  std::thread thread_;
};

// Points `link` at one target, then the other, until stopped: each swap is a rename, so the link
// always exists.
class LinkSwapper {
 public:
  LinkSwapper(std::string link, std::string a, std::string b)
      : link_(std::move(link)), a_(std::move(a)), b_(std::move(b)), thread_([this] { run(); }) {}
  ~LinkSwapper() {
    done_ = true;
    thread_.join();
  }

 private:
  void run() {
    const std::string next = link_ + ".next";
    for (bool to_a = true; !done_; to_a = !to_a) {
      // Clears a name left by a failed rename, since symlink() does not replace an existing one.
      // Normally there is nothing to remove.
      unlink(next.c_str());
      if (symlink((to_a ? a_ : b_).c_str(), next.c_str()) == 0) rename(next.c_str(), link_.c_str());
    }
  }
  std::string link_, a_, b_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Each reader makes 50000 passes over the FIFO and its link, with the link fixed and then swapped.
// The results are ignored, since a swapped link may rightly open the file. What counts is that the
// writer never woke.
TEST_F(SysFile, AFifoIsNeverOpenedEvenWhileItsLinkIsSwapped) {
  put("file", "1\n");
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink(at("fifo").c_str(), at("link").c_str()), 0);
  const struct {
    const char *name;
    std::function<bool(const char *)> opens;
  } readers[] = {
      {"system file", [](const char *path) { return static_cast<bool>(tq::open_sys_file(path)); }},
      {"/tmp record", [](const char *path) { return static_cast<bool>(tq::UniqueFd(tq::open_tmp_record(path))); }},
  };
  constexpr int kCalls = 50000;
  for (const auto &reader : readers) {
    for (const bool swapping : {false, true}) {
      SCOPED_TRACE(std::string(reader.name) + (swapping ? ", link swapped" : ", link to the FIFO"));
      BlockedFifoWriter writer(at("fifo"));
      {
        // The inner scope ends the swapper before the link is set back below, or the two would
        // fight over the same names.
        std::unique_ptr<LinkSwapper> swapper;
        if (swapping) swapper = std::make_unique<LinkSwapper>(at("link"), at("file"), at("fifo"));
        for (int i = 0; i < kCalls; ++i) {
          reader.opens(at("fifo").c_str());
          reader.opens(at("link").c_str());
        }
      }
      EXPECT_EQ(writer.stop(), 0);
      // The swapper can stop on either target, and the next round needs the link on the FIFO
      // again.
      ASSERT_EQ(symlink(at("fifo").c_str(), at("link.next").c_str()), 0);
      ASSERT_EQ(rename(at("link.next").c_str(), at("link").c_str()), 0);
    }
  }
  // The writer does notice an ordinary reader, so the count above can show one.
  BlockedFifoWriter writer(at("fifo"));
  // The yield lets the writer reach its open(). The limit keeps the test from hanging if it never
  // wakes.
  for (int i = 0; i < 1000000 && writer.released() == 0; ++i) {
    const int fd = open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
    sched_yield();
  }
  EXPECT_GT(writer.stop(), 0);
}

// /proc and /sys are opened directly, except through the entries that lead to any file at all.
TEST_F(SysFile, KernelTreeLinksToAFifoAreNeverOpened) {
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  // O_PATH refers to the FIFO without opening it, so it wakes no writer, yet gives it an entry
  // under /proc/self/fd.
  const tq::UniqueFd pinned(open(at("fifo").c_str(), O_PATH | O_CLOEXEC));
  ASSERT_TRUE(pinned);
  const tq::UniqueFd dir(open(at("").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(dir);
  const std::string fd = std::to_string(pinned.get()), dir_fd = std::to_string(dir.get());
  const std::string fifo = at("fifo");
  // Each path starts in /proc or /sys but ends at the FIFO, through a descriptor link, the root
  // link or "..".
  const std::string paths[] = {
      "/proc/self/fd/" + fd,
      "/proc/thread-self/fd/" + fd,
      "/proc/" + std::to_string(getpid()) + "/task/" + std::to_string(gettid()) + "/fd/" + fd,
      "/proc/self/fd/" + dir_fd + "/fifo",
      "/proc/self/root" + fifo,
      "/proc/self/map_files/../fd/" + fd,
      "/sys/.." + fifo,
      "/proc/.." + fifo,
  };
  BlockedFifoWriter writer(fifo);
  for (int i = 0; i < 200; ++i) {
    for (const std::string &path : paths) EXPECT_FALSE(tq::open_sys_file(path.c_str())) << path;
  }
  EXPECT_EQ(writer.stop(), 0);
  // The counterpart: a regular node still opens directly, so the refusals above are not a refusal
  // of the whole tree.
  const struct {
    const char *path;
    bool opens;
  } direct[] = {{"/proc/self/status", true}, {"/proc/self", false}, {"/sys/kernel", false}, {"/proc/nowhere", false}};
  for (const auto &c : direct) EXPECT_EQ(static_cast<bool>(tq::open_sys_file(c.path)), c.opens) << c.path;
}

TEST_F(SysFile, WithoutProcNothingOpens) {
  if (const char *why = tqtest::private_mounts_unavailable()) GTEST_SKIP() << why;
  const std::string file = put("file", "1\n");
  // The mounts are changed in a child, so that the test process keeps its own /proc.
  tqtest::in_child([&] {
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    // Without this, a shared mount would pass the tmpfs on /proc back to the host's namespace.
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    // Shows that the file opens before /proc is covered, so the failure after it has one cause
    // only.
    ASSERT_TRUE(tq::open_sys_file(file.c_str()));
    ASSERT_EQ(mount("tmpfs", "/proc", "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    EXPECT_FALSE(tq::open_sys_file(file.c_str()));
    EXPECT_EQ(tq::open_tmp_record(file.c_str()), -1);
  });
}

// A line that is too long comes back as an empty one, and the next call starts after its line
// feed. No tail of it can pass for a line: "abcdefg" and its line feed need 9 bytes with the NUL,
// one more than the buffer has.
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
  for (const auto &c : cases) {
    const tq::UniqueFile f = tq::open_sys_stream(put("lines", c.content).c_str());
    ASSERT_TRUE(f);
    std::vector<std::string> got;
    char buf[8];
    while (tq::next_line(f.get(), buf, sizeof buf)) got.emplace_back(buf);
    EXPECT_EQ(got, c.lines) << c.content.substr(0, 20);
  }
}

TEST_F(SysFile, WholeTextUpToItsLimit) {
  std::string text;
  EXPECT_TRUE(tq::read_sys_text(put("eight", "12345678").c_str(), text, 8));
  EXPECT_EQ(text, "12345678");
  // The text still holds the eight bytes read before, so finding it empty shows that a failure
  // clears it.
  EXPECT_FALSE(tq::read_sys_text(at("eight").c_str(), text, 7));
  EXPECT_EQ(text, "");
  // Kernel nodes report size 0 and are read to their end all the same.
  EXPECT_TRUE(tq::read_sys_text("/proc/self/status", text, 1 << 20));
  EXPECT_NE(text.find("Pid:"), std::string::npos);
  EXPECT_FALSE(tq::read_sys_text("/proc/self/status", text, 16));
  EXPECT_FALSE(tq::read_sys_text(at("missing").c_str(), text));
}

// A longer file is cut, not refused, unlike in the whole-text reader. The buffer may be filled
// without a NUL, so only `got` tells how much of it is valid, and a failure sets that to 0.
TEST_F(SysFile, PrefixReadsAtMostTheBuffer) {
  char buf[4] = {};
  size_t got = 9;
  EXPECT_TRUE(tq::read_sys_prefix(put("six", "abcdef").c_str(), buf, sizeof buf, got));
  EXPECT_EQ(std::string(buf, got), "abcd");
  EXPECT_TRUE(tq::read_sys_prefix(put("two", "ab").c_str(), buf, sizeof buf, got));
  EXPECT_EQ(got, 2u);
  EXPECT_FALSE(tq::read_sys_prefix(at("missing").c_str(), buf, sizeof buf, got));
  EXPECT_EQ(got, 0u);
}

}  // namespace
