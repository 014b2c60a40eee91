// Where long and size_t are 32 bits wide: values past 2^31 and 2^32 must be refused or carried in
// 64 bits, never wrapped or clamped into a plausible wrong number.
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <climits>

#include "support/fixture.h"

namespace {

TEST(Widths, UptimePastThirtyOneBitsIsExactOrRefused) {
  const tqtest::Board board;
  const tqtest::UseBoard use(board);
  const bool wide = sizeof(long) >= 8;
  struct Case {
    const char *content;
    long seconds;
  } const cases[] = {
      {"2147483647.99 1.00\n", 2147483647L},
      {"2147483648.00 1.00\n", wide ? static_cast<long>(2147483648LL) : -1},
      {"4294967297.50 1.00\n", wide ? static_cast<long>(4294967297LL) : -1},
  };
  for (const Case &c : cases) {
    board.write("/proc/uptime", c.content);
    EXPECT_EQ(tq_uptime(), c.seconds) << c.content;
  }
}

}  // namespace
