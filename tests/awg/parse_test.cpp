/*
 * Runs configuration text through the parser and compares a short summary of the settings it
 * accepted. A bad setting is left out of the summary; it does not make the parse fail. Lines are
 * split and cut first, values are then checked one by one, and related keys are checked against
 * each other whatever order they came in. The last test covers given_keys, which reads lines the
 * same way but reports the keys present, not whether their values are good.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <string>

#include "awg/setting_lines.h"
#include "record_summary.h"

using awgtest::parse_summary;

namespace {

struct Case {
  std::string text;
  std::string accepted;
};

void check(const Case *begin, const Case *end) {
  for (const Case *c = begin; c != end; ++c) EXPECT_EQ(parse_summary(c->text), c->accepted) << c->text;
}

}  // namespace

TEST(AwgParse, LineRules) {
  // A # starts a comment only at the start of a line or after a blank: "4 # four" reads as 4,
  // while "4#four" is a bad value. Carriage returns vanish wherever they stand, so "1\r2" is 12.
  // When a key is repeated, a later good value wins. A later bad one leaves an earlier number or
  // range in place, but drops an earlier I1.
  const Case cases[] = {
      {"", ""},
      {"[Interface]\nPrivateKey = aGVsbG8=\nAddress = 10.0.0.2/32\nJc = 4\nDNS = 1.1.1.1\n"
       "[Peer]\nPublicKey = d29ybGQ=\nEndpoint = 192.0.2.1:51820\nAllowedIPs = 0.0.0.0/0\n",
       "Jc=4"},
      {"[Jc = 9]\n[Interface] Jc = 9\nJc = 4", "Jc=4"},
      {"Jc = 4\r\nJmax = 80\r\n", "Jc=4 Jmax=80"},
      {"J\rc = 1\r2\r", "Jc=12"},
      {"jc=4\nJMAX =80\ns1= 10\n  i1\t=\t<c>  ", "Jc=4 Jmax=80 S1=10 I1=<c>"},
      {"Jc = 4 # four", "Jc=4"},
      {"Jc = 4\t#four", "Jc=4"},
      {"Jc = 4\f#four\nS1 = 5\v# five", "Jc=4 S1=5"},
      {"# Jc = 4\n  # Jc = 5\n#Jc=6", ""},
      {"Jc = 4#four", ""},
      {"Jc = 4\nJc = 5#five", "Jc=4"},
      {"Jc = #4", ""},
      {"Jc\r # = 4", ""},
      {"Jc 4\n= 4\n  =5", ""},
      {"Jc = 4 = 5", ""},
      {"Jcx = 4\nJ c = 4\nH5 = 100\nI6 = <c>", ""},
      {"Jc = 4\nJc = 6", "Jc=6"},
      {"Jc = 4\nJc = x\nJc =", "Jc=4"},
      {"H1 = 100\nH1 = 3", "H1=100-100"},
      {"I1 = <c>\nI1 = <x>", ""},
      {"I1 = <x>\nI1 = <t>", "I1=<t>"},
      {"Jc = 4\n\n\n\nS1 = 3", "Jc=4 S1=3"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(AwgParse, NumberTextIsKeptAsWritten) {
  // A value is checked as a number, then stored as at most 7 characters of text, and the bounds
  // are applied to that stored text.
  const Case cases[] = {
      {"Jc = +5", "Jc=+5"},
      {"S1 = -0", "S1=-0"},
      {"S1 = -1\nS2 = 0x10\nS3 = 1 0\nS4 = 65536", ""},
      {"S3 = 65535", ""},
      {"S3 = 000000001", "S3=0000000"},    // cut to 7 characters, then read as 0
      {"Jc = 000000001", ""},              // the same cut makes Jc 0
      {"S1 = 00000012345", "S1=0000001"},  // 12345 passes the first check, the cut text is 1
      {"S3 = 1216\nS4 = 32", "S3=1216 S4=32"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(AwgParse, BoundsAndPairing) {
  // Jc runs from 1 to 128, and the upper limits of S1 to S4 are 1132, 1188, 1216 and 32. Jmin must
  // be below Jmax and Jmax below 1280; Jmax may stand alone, Jmin may not. S2 must not equal S1 +
  // 56: 100 with 156 drops both, 100 with 157 keeps both.
  const Case cases[] = {
      {"Jc = 0", ""},
      {"Jc = 129", ""},
      {"Jc = 1\nS4 = 0", "Jc=1 S4=0"},
      {"Jc = 128", "Jc=128"},
      {"Jmin = 10", ""},
      {"Jmax = 80", "Jmax=80"},
      {"Jmin = 80\nJmax = 80", ""},
      {"Jmin = 8\nJmax = 80", "Jmin=8 Jmax=80"},
      {"Jmax = 80\nJmin = 8", "Jmin=8 Jmax=80"},
      {"Jmin = 2000\nJmax = 1000", ""},  // the early pairing drops Jmax too
      {"Jmin = 5\nJmax = 1280", ""},
      {"Jmin = 1278\nJmax = 1279", "Jmin=1278 Jmax=1279"},
      {"Jmin = 1279\nJmax = 1280", ""},
      {"Jmin = 0\nJmax = 1", "Jmin=0 Jmax=1"},
      {"Jmin = x\nJmax = 80", "Jmax=80"},
      {"Jmin = 8\nJmax = x", ""},
      {"S1 = 100\nS2 = 156", ""},
      {"S1 = 100\nS2 = 157", "S1=100 S2=157"},
      {"S1 = 1132\nS2 = 1187\nS3 = 1216\nS4 = 32", "S1=1132 S2=1187 S3=1216 S4=32"},
      {"S1 = 1132\nS2 = 1188", ""},  // the pairing rule meets both upper bounds
      {"S2 = 1188", "S2=1188"},
      {"S1 = 1133\nS2 = 1189\nS3 = 1217\nS4 = 33", ""},
      {"S1 = 1133\nS2 = 100", "S2=100"},
      {"S1 = 0\nS2 = 56", ""},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(AwgParse, HeaderRanges) {
  // The limit here is 2147483647, lower than the 4294967295 that parse_amnezia_Hx itself takes. A
  // value out of bounds drops its own key only, but an overlap drops the whole set.
  const Case cases[] = {
      {"H1 = 100-200\nH2 = 300\nH3 = 5\nH4 = 2147483647", "H1=100-200 H2=300-300 H3=5-5 H4=2147483647-2147483647"},
      {"H1 = 2147483648", ""},
      {"H1 = 100-2147483648", ""},
      {"H1 = 3\nH2 = 100", "H2=100-100"},
      {"H1 = 100\nH2 = 100", ""},
      {"H1 = 100-200\nH2 = 200-300", ""},
      {"h1=100-199\nh2=200-300", "H1=100-199 H2=200-300"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(AwgParse, DroppedRangesReadZero) {
  auto st = awgtest::new_record();
  // Overlap drops all four, given or not.
  ASSERT_EQ(awg_parse_validated_text("H1 = 100\nH2 = 100", st.get()), 0);
  // H3 and H4 were not in the text, yet they lose their initial 3-3 and 4-4 as well.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(st->h[i].low, 0U) << i;
    EXPECT_EQ(st->h[i].high, 0U) << i;
  }
  EXPECT_EQ(st->has_h1 + st->has_h2 + st->has_h3 + st->has_h4, 0);
  // A refused value leaves the initial 1-1, which the bounds then drop.
  ASSERT_EQ(awg_parse_validated_text("H1 = 3", st.get()), 0);
  EXPECT_EQ(st->has_h1, 0);
  EXPECT_EQ(st->h[0].low, 0U);
  EXPECT_EQ(st->h[0].high, 0U);
  // H2 was not given and overlaps nothing, so it keeps its initial 2-2 with the flag clear.
  EXPECT_EQ(st->h[1].low, 2U);
  EXPECT_EQ(st->has_h2, 0);
}

TEST(AwgParse, SequenceChain) {
  const Case cases[] = {
      {"I2 = <c>", ""},
      {"I1 = <c>\nI3 = <t>", "I1=<c>"},
      {"I1 = <c>\nI2 = <x>\nI3 = <t>", "I1=<c>"},
      {"I5 = <r 5>\nI4 = <r 4>\nI3 = <r 3>\nI2 = <r 2>\nI1 = <r 1>", "I1=<r 1> I2=<r 2> I3=<r 3> I4=<r 4> I5=<r 5>"},
      {"I1 = <c>\nI2 = <c>\nI3 = <c>\nI5 = <c>", "I1=<c> I2=<c> I3=<c>"},
  };
  check(std::begin(cases), std::end(cases));
}

TEST(AwgParse, LongLinesAreCut) {
  const std::string key = "I1 = <r 1>";
  // The key has 10 characters and the tag at the end 3, so the fill brings the line to 10239, the
  // longest that is read whole.
  const std::string fill(10239 - key.size() - 3, ' ');
  ASSERT_EQ((key + fill + "<c>").size(), 10239U);
  EXPECT_EQ(parse_summary(key + fill + "<c>\nJc = 4"), "Jc=4 I1=<r 1><c>");
  // One character more: the cut leaves "<c", and the rest of the line is not read as a new line.
  EXPECT_EQ(parse_summary(key + fill + " <c>\nJc = 4"), "Jc=4");
  // The blanks use up the full length, so Jc falls into the discarded rest, and reading resumes at
  // S1.
  EXPECT_EQ(parse_summary(std::string(10239, ' ') + "Jc = 4\nS1 = 1"), "S1=1");
  // Carriage returns do not count against the length.
  EXPECT_EQ(parse_summary(key + std::string(100, '\r') + fill + "<c>"), "I1=<r 1><c>");
}

// The keys a text gives, valid or not, read line by line as the parser reads them.
TEST(AwgParse, GivenKeysFollowTheParsersLines) {
  struct GivenCase {
    std::string text;
    std::string given;
  };
  // A key counts as given with a bad or even an empty value, but not inside a comment, in a
  // bracketed line or under an unknown name.
  const GivenCase cases[] = {
      {"J\rc = 12", "Jc"},
      {"jc = x\nS1 =\nS2 = 4#four", "Jc S1 S2"},
      {"h1 = 3\ni5 = <c>\nI1 = <x>", "H1 I1 I5"},
      {"# Jc = 4\nx #S1 = 4\n[S2 = 4]\n = 4\nJcx = 4\nH5 = 1\nJ c = 4", ""},
      {std::string(10239, ' ') + "Jc = 4\nS1 = 1", "S1"},
  };
  for (const GivenCase &c : cases) {
    // Entry i stands for keys[i], so names come out in the table's order: i5 ahead of I1 in the
    // text still gives "I1 I5".
    const auto given = tq::awg::given_keys(c.text.c_str());
    std::string names;
    for (std::size_t i = 0; i < given.size(); ++i)
      if (given[i]) names += (names.empty() ? "" : " ") + std::string(tq::awg::keys[i].name);
    EXPECT_EQ(names, c.given) << c.text;
  }
}
