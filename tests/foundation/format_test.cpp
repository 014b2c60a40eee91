/*
 * Pins the text of the host, age and byte-count formatters, including how they cut it to a short
 * buffer. Age checks go through a helper that copes with the running clock and looks for writes
 * past the given size; the other formatters are called directly.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

// format_ago of a stamp `age` seconds old, retried until the clock did not tick during the call.
std::string ago(long long age, size_t size = 128) {
  for (;;) {
    char buf[160];
    // The buffer is larger than the default size, so the bytes behind it serve as guards.
    std::memset(buf, '#', sizeof buf);
    const time_t before = std::time(nullptr);
    EXPECT_EQ(format_ago(before - static_cast<time_t>(age), buf, size), 0);
    // After a tick the call may have seen an age one second greater, turning "59 seconds ago" into
    // "1 minute ago".
    if (std::time(nullptr) != before) continue;
    for (size_t i = size; i < sizeof buf; ++i) EXPECT_EQ(buf[i], '#') << "written past the size at " << i;
    // With size 0 the buffer holds no NUL, so building a string from it would read past its end.
    return size == 0 ? std::string() : std::string(buf);
  }
}

}  // namespace

TEST(FormatHost, CutsAtTheFirstColon) {
  struct Case {
    const char *in;
    const char *host;
  };
  // The cut knows nothing of IPv6 brackets: "[fe80::1]:443" ends at the colon inside the address.
  for (const Case &c : {Case{"192.168.8.1:80", "192.168.8.1"}, Case{":80", ""}, Case{"[fe80::1]:443", "[fe80"},
                        Case{"router.lan:", "router.lan"}}) {
    char out[32];
    EXPECT_EQ(format_host(c.in, out), 0) << c.in;
    EXPECT_STREQ(out, c.host);
  }
  char out[8] = "keep";
  EXPECT_EQ(format_host("192.168.8.1", out), -1);
  EXPECT_STREQ(out, "keep");
  EXPECT_EQ(format_host(nullptr, out), -1);
  EXPECT_EQ(format_host("a:b", nullptr), -1);
}

TEST(FormatAgo, NamesOnlyTheUnitsThatAreNotZero) {
  struct Case {
    long long age;
    const char *text;
  };
  // A year is 365 days, or 31536000 seconds, and there are no months. 90061 is 86400 + 3600 + 60 +
  // 1, one of each smaller unit.
  for (const Case &c : {Case{0, "Now"}, Case{1, "1 second ago"}, Case{59, "59 seconds ago"}, Case{60, "1 minute ago"},
                        Case{3600, "1 hour ago"}, Case{7260, "2 hours, 1 minute ago"},
                        Case{90061, "1 day, 1 hour, 1 minute, 1 second ago"}, Case{31536000, "1 year ago"},
                        Case{2 * 31536000LL + 86400 * 3 + 5, "2 years, 3 days, 5 seconds ago"}}) {
    EXPECT_EQ(ago(c.age), c.text) << c.age;
  }
}

TEST(FormatAgo, FutureStampsAndShortBuffers) {
  const std::string clock = "System clock wound backward; connection problems may ensue.";
  EXPECT_EQ(ago(-5), clock);
  EXPECT_EQ(ago(-5, 12), clock.substr(0, 11));
  // Nine characters and the NUL fill the ten bytes, even in the middle of a unit.
  EXPECT_EQ(ago(90061, 10), "1 day, 1 ");
  EXPECT_EQ(ago(90061, 1), "");
  EXPECT_EQ(ago(0, 3), "No");
  ago(90061, 0);  // nothing written, not even a NUL
  EXPECT_EQ(format_ago(0, nullptr, 10), 0);
}

TEST(FormatBytes, UnitBoundaries) {
  struct Case {
    uint64_t bytes;
    const char *text;
  };
  // The unit is chosen before rounding, so 1048575 bytes stay in KB and print as 1024.00. TB is
  // the largest unit: 2^64 / 2^40 gives 16777216.
  for (const Case &c :
       {Case{0, "0 B"}, Case{1023, "1023 B"}, Case{1024, "1.00 KB"}, Case{1536, "1.50 KB"}, Case{1048575, "1024.00 KB"},
        Case{1048576, "1.00 MB"}, Case{1073741823, "1024.00 MB"}, Case{1073741824, "1.00 GB"},
        Case{1099511627775ULL, "1024.00 GB"}, Case{1099511627776ULL, "1.00 TB"}, Case{UINT64_MAX, "16777216.00 TB"}}) {
    char buf[32];
    EXPECT_EQ(format_bytes(c.bytes, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, c.text) << c.bytes;
  }
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  // A cut text still returns 0, so callers cannot detect truncation from the result.
  EXPECT_EQ(format_bytes(1536, buf, 4), 0);
  EXPECT_STREQ(buf, "1.5");
  EXPECT_EQ(buf[4], '#');
  EXPECT_EQ(format_bytes(1536, nullptr, 4), 0);
}
