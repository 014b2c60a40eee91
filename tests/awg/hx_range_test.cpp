/*
 * Pins down how header ranges are read and compared: text becomes a low and a high bound, two
 * closed ranges are tested for a shared value, and a set of four is checked pair by pair. A
 * refused text gives 1, while a refused set of four gives -1.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <string>

TEST(AwgHeaderValue, ReadsSingleValuesAndRanges) {
  struct Case {
    const char *text;
    uint32_t low, high;
  };
  const Case cases[] = {
      {"5", 5, 5},
      {" \t10 - \n20\r ", 10, 20},
      {"10-10", 10, 10},
      {"+7", 7, 7},
      {"7-+9", 7, 9},
      {"4294967295", 4294967295U, 4294967295U},
      {"5-4294967295", 5, 4294967295U},
  };
  for (const Case &c : cases) {
    // No case expects 1, so an output that was never written shows up.
    uint32_t low = 1, high = 1;
    EXPECT_EQ(parse_amnezia_Hx(c.text, &low, &high), 0) << c.text;
    EXPECT_EQ(low, c.low) << c.text;
    EXPECT_EQ(high, c.high) << c.text;
  }
}

TEST(AwgHeaderValue, RefusesMalformedValuesAndLeavesTheOutputs) {
  // 4 is refused where 5 passes above, which puts the lower limit at 5; 4294967296 is one more
  // than 32 bits hold.
  const char *const cases[] = {
      "",
      "   ",
      "4",
      "0",
      "4294967296",
      "99999999999999999999",
      "20-10",
      "-5",
      " -5",
      "10--20",
      "10- -20",
      "10-",
      "10 - ",
      "0x10",
      "10x",
      "10 20",
      "10-20 x",
      "10-4",
      "5-4294967296",
      "- 5",
      "abc",
      "10-20-30",
  };
  for (const char *text : cases) {
    // A text such as "10-" fails after its first number was read, so neither output may be stored
    // before the whole text is accepted.
    uint32_t low = 77, high = 88;
    EXPECT_EQ(parse_amnezia_Hx(text, &low, &high), 1) << '"' << text << '"';
    EXPECT_EQ(low, 77U) << text;
    EXPECT_EQ(high, 88U) << text;
  }
  uint32_t v = 0;
  EXPECT_EQ(parse_amnezia_Hx(nullptr, &v, &v), 1);
  EXPECT_EQ(parse_amnezia_Hx("10", nullptr, &v), 1);
  EXPECT_EQ(parse_amnezia_Hx("10", &v, nullptr), 1);
}

TEST(AwgHeaderValue, OverlapOfClosedRanges) {
  struct Case {
    awg_hx_range a, b;
    int overlap;
  };
  const Case cases[] = {
      {{100, 200}, {200, 300}, 1},
      {{100, 199}, {200, 300}, 0},
      {{200, 300}, {100, 199}, 0},
      {{10, 50}, {20, 30}, 1},
      {{0, 0}, {0, 0}, 1},
      {{1, 1}, {2, 2}, 0},
      {{5, 4294967295U}, {4294967295U, 4294967295U}, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(overlap_closed(c.a, c.b), c.overlap) << c.a.low << "-" << c.a.high << " " << c.b.low << "-" << c.b.high;
    EXPECT_EQ(overlap_closed(c.b, c.a), c.overlap);
  }
}

TEST(AwgHeaderValue, AnyOverlappingPairAmongFourFails) {
  // The same ranges that awg_stat_init sets.
  const awg_hx_range initial[4] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  EXPECT_EQ(validate_Hx_no_overlap(initial), 0);
  // Every pair, including the last one tested.
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      awg_hx_range h[4] = {{10, 19}, {20, 29}, {30, 39}, {40, 49}};
      // With i = 0 and j = 1, range 1 becomes 19-20 and shares just the value 19 with range 0.
      h[j] = awg_hx_range{h[i].high, h[i].high + 1};
      EXPECT_EQ(validate_Hx_no_overlap(h), -1) << i << " " << j;
    }
  // Zeroed ranges are compared like the others: two of them share the value 0.
  const awg_hx_range two_dropped[4] = {{100, 200}, {0, 0}, {300, 300}, {0, 0}};
  EXPECT_EQ(validate_Hx_no_overlap(two_dropped), -1);
  EXPECT_EQ(validate_Hx_no_overlap(nullptr), -1);
}
