#include <gtest/gtest.h>
#include <tq-utils.h>

#include <memory>
#include <string>
#include <vector>

#include "record_summary.h"

namespace {

std::string repeat(const std::string &s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Tokens are 8 KiB each: keep them off the test's stack.
struct Tokens {
  std::vector<awg_ix_token> items = std::vector<awg_ix_token>(70);
  size_t count = 12345;
  // The default capacity equals the number of items; a larger one would let the validator write
  // past them.
  int check(const std::string &text, size_t capacity = 70) {
    return validate_IX_sequence(text.c_str(), items.data(), &count, capacity);
  }
};

}  // namespace

TEST(AwgTagSequence, Grammar) {
  struct Case {
    std::string text;
    int result;
    size_t count;
  };
  // 8192 digits make 4096 bytes, the most a b tag takes; the token's hex member has room for these
  // digits and a NUL.
  const std::string hex8192 = repeat("aB", 4096);
  // A number has at most 15 digits, leading zeros included, and a value of 1 to 4096. Blanks may
  // surround the tag name and its argument, but must separate the two: "<r 16>" is read, "<r16>"
  // is not.
  const Case cases[] = {
      {"<c>", 0, 1},
      {"  <c>\n\t<t>\r\n ", 0, 2},
      {"< c >", 0, 1},
      {"<C><T>", 0, 2},
      {" \t\n", 0, 0},
      {"", 1, 0},
      {"<\n b \v 0xAB \f>", 0, 1},
      {"<b 0XaBcDeF>", 0, 1},
      {"<b 0x" + hex8192 + ">", 0, 1},
      {"<b 0x" + hex8192 + "ab>", 1, 0},
      {"<b 0x>", 1, 0},
      {"<b 0xabc>", 1, 0},
      {"<b 0xag>", 1, 0},
      {"<b 1xab>", 1, 0},
      {"<b ab>", 1, 0},
      {"<b 0x ab>", 1, 0},
      {"<b>", 1, 0},
      {"<b0xab>", 1, 0},
      {"<r 1><rc 4096><RD 0016>", 0, 3},
      {"<r 000000000004096>", 0, 1},
      {"<r 0000000000004096>", 1, 0},  // 16 digits
      {"<r 0>", 1, 0},
      {"<r 4097>", 1, 0},
      {"<r +5>", 1, 0},
      {"<r -5>", 1, 0},
      {"<r 1 6>", 1, 0},
      {"<r16>", 1, 0},
      {"<r>", 1, 0},
      {"<r-5>", 1, 0},
      {"<c 1>", 1, 0},
      {"<t x>", 1, 0},
      {"<x>", 1, 0},
      {"<rcabcde 1>", 1, 0},   // 7 characters, unknown
      {"<abcdefgh 1>", 1, 0},  // 8 characters
      {"<1c>", 1, 0},
      {"<>", 1, 0},
      {"< \t>", 1, 0},
      {"<c", 1, 0},
      {"x<c>", 1, 0},
      {"<c>x", 1, 0},
      {"<c> <", 1, 0},
      {"<c>>", 1, 0},
      {"<\xc3\xa9>", 1, 0},
      {"<r 1\xa0>", 1, 0},
  };
  Tokens t;
  for (const Case &c : cases) {
    // Set again for each case, so that a refused text can be seen to leave the count as it was.
    t.count = 12345;
    EXPECT_EQ(t.check(c.text), c.result) << c.text.substr(0, 40);
    EXPECT_EQ(t.count, c.result == 0 ? c.count : 12345U) << c.text.substr(0, 40);
  }
}

TEST(AwgTagSequence, FillsTokensInOrder) {
  Tokens t;
  ASSERT_EQ(t.check("<B 0XAbC0> <rc 0016>\n<t><c><r 1><rd 4096>"), 0);
  ASSERT_EQ(t.count, 6U);
  // The type codes are c 0, t 1, b 2, r 3, rc 4 and rd 5. The hex text is stored in lower case
  // without its 0x, and its four digits count as two bytes.
  EXPECT_EQ(t.items[0].type, 2);
  EXPECT_STREQ(t.items[0].hex, "abc0");
  EXPECT_EQ(t.items[0].byte_count, 2U);
  EXPECT_EQ(t.items[1].type, 4);
  EXPECT_EQ(t.items[1].number, 16);
  EXPECT_EQ(t.items[2].type, 1);
  EXPECT_EQ(t.items[3].type, 0);
  EXPECT_EQ(t.items[4].type, 3);
  EXPECT_EQ(t.items[4].number, 1);
  EXPECT_EQ(t.items[5].type, 5);
  EXPECT_EQ(t.items[5].number, 4096);
}

TEST(AwgTagSequence, CapacityAndNullArguments) {
  Tokens t;
  EXPECT_EQ(t.check("<c><t>", 2), 0);
  EXPECT_EQ(t.count, 2U);
  t.count = 99;
  // The second tag finds no free token, so the whole text is refused, though the first tag would
  // have fitted.
  EXPECT_EQ(t.check("<c><t>", 1), 1);
  EXPECT_EQ(t.count, 99U);
  EXPECT_EQ(t.check("  ", 0), 0);
  EXPECT_EQ(t.count, 0U);
  EXPECT_EQ(validate_IX_sequence(nullptr, t.items.data(), &t.count, 70), 1);
  EXPECT_EQ(validate_IX_sequence("<c>", nullptr, &t.count, 70), 1);
  EXPECT_EQ(validate_IX_sequence("<c>", t.items.data(), nullptr, 70), 1);
}

// The stored form of I1 after a parse is the normal form.
TEST(AwgTagSequence, NormalFormAsStored) {
  struct Case {
    std::string value;
    std::string stored;  // empty: dropped
  };
  const std::string hex8192 = repeat("Ab", 4096);
  // The normal form has lower-case names and digits, no leading zeros, one space before an
  // argument and none between tags. A value of 64 tags is kept; with 65 it is dropped whole, not
  // cut.
  const Case cases[] = {
      {"<B 0XABcdEF>", "<b 0xabcdef>"},
      {"< R  0016 >\t<rc 7>  <RD 1> <C> <T>", "<r 16><rc 7><rd 1><c><t>"},
      {"<b\t0xab  >  <r\v000000000004096>", "<b 0xab><r 4096>"},
      {"<b 0x" + hex8192 + ">", "<b 0x" + repeat("ab", 4096) + ">"},
      {repeat("<c>", 64), repeat("<c>", 64)},
      {repeat("<c>", 65), ""},
      {repeat(" <t> ", 63) + "<r 5>", repeat("<t>", 63) + "<r 5>"},
      {"<c> x", ""},
      {"<c><x>", ""},
  };
  for (const Case &c : cases) {
    const std::string expected = c.stored.empty() ? "" : "I1=" + c.stored;
    EXPECT_EQ(awgtest::parse_summary("I1 = " + c.value), expected) << c.value.substr(0, 40);
  }
  // A sequence needs at least one tag.
  EXPECT_EQ(awgtest::parse_summary("I1 = \v\f"), "");
}
