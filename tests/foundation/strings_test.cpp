/*
 * Pins the string helpers: case change, hex parsing, suffix test, trimming, splitting, random text
 * and the length check. Several of them edit the caller's text in place or return pointers into
 * it, so the tests work on copies and check pointers as well as content. The random tests look at
 * the buffer's bounds, the distribution and side effects on rand().
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// 10 digits and two times 26 letters make 62 characters, the number that the distribution test
// builds on.
constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

TEST(StringCase, ChangesOnlyLettersInPlace) {
  struct Case {
    const char *in, *upper, *lower;
  };
  // Bytes of 0x80 and above stay as they are in the default locale.
  for (const Case &c :
       {Case{"", "", ""}, Case{"aB3-z!~", "AB3-Z!~", "ab3-z!~"}, Case{"\xE9x\x80", "\xE9X\x80", "\xE9x\x80"}}) {
    // Copies, because the functions write to their argument and string literals must not be
    // modified.
    std::string up = c.in, low = c.in;
    EXPECT_EQ(str_to_upper(up.data()), up.data());
    EXPECT_EQ(str_to_lower(low.data()), low.data());
    EXPECT_EQ(up, c.upper) << c.in;
    EXPECT_EQ(low, c.lower) << c.in;
  }
  EXPECT_EQ(str_to_upper(nullptr), nullptr);
  EXPECT_EQ(str_to_lower(nullptr), nullptr);
}

TEST(StringToInt, ReadsTheLeadingHexNumberAsThirtyTwoBits) {
  struct Case {
    const char *text;
    int value;
  };
  // Parsing stops at the first character that is no hex digit, so "  7fz" gives 0x7f = 127.
  // FFFFFFFF fills all 32 bits and comes out as -1. Text without a number gives 0, which a caller
  // cannot tell from a real zero.
  for (const Case &c : {Case{"1a", 26}, Case{"0x1A", 26}, Case{"  7fz", 127}, Case{"FFFFFFFF", -1}, Case{"-1", -1},
                        Case{"80000000", INT_MIN}, Case{"zz", 0}, Case{"", 0}, Case{"g1", 0}}) {
    EXPECT_EQ(str_to_int(c.text), c.value) << c.text;
  }
  EXPECT_EQ(str_to_int(nullptr), 0);
}

TEST(StringEndsWith, ComparesTheLastBytes) {
  struct Case {
    const char *text, *suffix;
    int result;
  };
  for (const Case &c : {Case{"abc", "abc", 1}, Case{"abc", "bc", 1}, Case{"abc", "", 1}, Case{"", "", 1},
                        Case{"ab", "abc", 0}, Case{"abc", "ab", 0}, Case{"abc", "Bc", 0}}) {
    EXPECT_EQ(check_str_end_with(c.text, c.suffix), c.result) << c.text << " / " << c.suffix;
  }
  EXPECT_EQ(check_str_end_with(nullptr, "a"), 0);
  EXPECT_EQ(check_str_end_with("a", nullptr), 0);
}

TEST(TrimString, SkipsBlanksAndTabsInFrontAndCutsWhiteSpaceBehind) {
  struct Case {
    const char *in;
    size_t offset;  // of the returned pointer
    const char *out;
  };
  // The two ends differ: a carriage return is kept in front but cut behind, and a vertical tab or
  // form feed is kept even behind.
  for (const Case &c : {Case{"  \tab c", 3, "ab c"}, Case{"\rabc", 0, "\rabc"}, Case{"a b \t\r\n", 0, "a b"},
                        Case{"a\v\f", 0, "a\v\f"}, Case{"   ", 3, ""}, Case{"", 0, ""}, Case{"\n\r", 0, ""}}) {
    std::string text = c.in;
    char *kept = trim_string(text.data());
    // The text is not moved to the front; the returned pointer advances instead. A caller that
    // owns a heap block must keep the original pointer to free it.
    EXPECT_EQ(kept - text.data(), static_cast<ptrdiff_t>(c.offset)) << c.in;
    EXPECT_STREQ(kept, c.out);
    EXPECT_EQ(text.compare(0, c.offset, c.in, c.offset), 0) << "leading characters stay in the text";
  }
  EXPECT_EQ(trim_string(nullptr), nullptr);
}

TEST(SplitString, StoresTrimmedNonEmptyPiecesPointingIntoTheText) {
  struct Case {
    const char *text, *delim;
    std::vector<std::string> pieces;
  };
  // Each character of the delimiter string separates by itself, so " ;" splits "a b;c" into three.
  // Pieces that are empty after trimming take no slot, so positions do not match the fields of the
  // text.
  for (const Case &c : {Case{"a,,b", ",", {"a", "b"}}, Case{",a,", ",", {"a"}}, Case{" , ,\t, ", ",", {}},
                        Case{"", ",", {}}, Case{"1.2.3.4", ".", {"1", "2", "3", "4"}},
                        Case{" x . y\r\n", ".", {"x", "y"}}, Case{"a b;c", " ;", {"a", "b", "c"}}}) {
    std::string text = c.text;
    // The function is not told the array's size, so the caller must provide room for the largest
    // possible number of pieces.
    char *pieces[8] = {};
    const int n = split_string(text.data(), c.delim, pieces);
    ASSERT_EQ(n, static_cast<int>(c.pieces.size())) << c.text;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(pieces[i], c.pieces[i]) << c.text;
      // Pieces are not copies: they stay valid only as long as the text does.
      EXPECT_TRUE(pieces[i] >= text.data() && pieces[i] < text.data() + text.size());
    }
  }
  char text[] = "a";
  char *pieces[2];
  EXPECT_EQ(split_string(nullptr, ",", pieces), 0);
  EXPECT_EQ(split_string(text, nullptr, pieces), 0);
  EXPECT_EQ(split_string(text, ",", nullptr), 0);
}

TEST(RandomGet, WritesCountAlphabetCharactersAndANul) {
  for (size_t count : {0U, 1U, 8U, 300U}) {
    // Room for the characters, the NUL and one guard byte; the count passed below excludes the
    // NUL, so a caller's buffer needs count + 1 bytes.
    std::string buf(count + 2, '#');
    random_get(buf.data(), count);
    EXPECT_EQ(std::strspn(buf.c_str(), kAlphabet), count);
    EXPECT_EQ(buf[count], '\0');
    EXPECT_EQ(buf[count + 1], '#') << "nothing written past count + 1 bytes";
  }
  random_get(nullptr, 4);
}

TEST(RandomGet, DrawsEveryCharacterEvenlyAndIndependentlyOfTheClock) {
  // Each character is expected 1000 times, with a standard deviation of sqrt(62000 * 1/62 *
  // 61/62), about 31.4. Six of them are 188, hence the limits 810 and 1190.
  constexpr size_t kDraws = 62 * 1000;
  std::string buf(kDraws + 1, '\0');
  random_get(buf.data(), kDraws);
  std::vector<int> seen(256);
  for (size_t i = 0; i < kDraws; ++i) ++seen[static_cast<unsigned char>(buf[i])];
  for (const char *c = kAlphabet; *c != '\0'; ++c) {
    // 1000 expected; six standard deviations either side.
    EXPECT_GT(seen[static_cast<unsigned char>(*c)], 810) << *c;
    // Reducing a random byte modulo 62 would give the first eight characters 5 of 256 values
    // instead of 4, about 1211 draws each, which this limit is tight enough to notice.
    EXPECT_LT(seen[static_cast<unsigned char>(*c)], 1190) << *c;
  }
  char a[17], b[17];
  random_get(a, 16);
  random_get(b, 16);
  EXPECT_STRNE(a, b) << "two calls in the same second";
}

TEST(RandomGet, LeavesTheHostsRandSequenceAlone) {
  std::srand(42);
  // The first value after the seed is the reference. Had random_get drawn from rand() or seeded it
  // again, the value after the second srand(42) would differ.
  const int first = std::rand();
  std::srand(42);
  char buf[9];
  random_get(buf, 8);
  EXPECT_EQ(std::rand(), first);
}

TEST(CheckStringLength, ComparesWithTheLimitAndNeverFailsANegativeOne) {
  struct Case {
    const char *text;
    int limit, result;
  };
  // The limit is inclusive, and a negative one switches the check off.
  for (const Case &c : {Case{"hello", 5, 0}, Case{"hello", 4, -1}, Case{"hello", -1, 0}, Case{"hello", INT_MIN, 0},
                        Case{"", 0, 0}, Case{"a", 0, -1}}) {
    EXPECT_EQ(check_string_length(c.text, c.limit), c.result) << c.text << " " << c.limit;
  }
  // Null passes even with a limit of 0, so a result of 0 does not prove that there is a text.
  EXPECT_EQ(check_string_length(nullptr, 0), 0);
}
