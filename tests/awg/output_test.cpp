/*
 * Checks the configuration text written from a record, which is filled by the parser or by hand.
 * On success the result is the text's length without its NUL. When the buffer is too small the
 * result is -1, yet the buffer still holds the complete lines that fitted, ended by a NUL. Lines
 * follow a fixed key order, whatever order the input had.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstring>
#include <string>
#include <vector>

#include "record_summary.h"

namespace {

struct Written {
  int result;
  std::string text;
};

Written write(const awg_stat &st, size_t size = 65536) {
  // One byte more than the writer is told of; that last byte must keep its fill.
  std::vector<char> buf(size + 1, '\x7f');
  const int result = awg_stat_to_config_buffer(&st, buf.data(), size);
  EXPECT_EQ(buf[size], '\x7f') << "wrote past the size";
  // A first byte that still holds the fill after a failure means nothing was written, which is
  // told apart from an empty string.
  return {result, result == -1 && buf[0] == '\x7f' ? "<untouched>" : std::string(buf.data())};
}

Written parse_and_write(const char *text, size_t size = 65536) {
  auto st = awgtest::new_record();
  EXPECT_EQ(awg_parse_validated_text(text, st.get()), 0);
  return write(*st, size);
}

// Already in the written form, so parsing and writing it must give it back unchanged.
const char five_lines[] = "Jc = 4\nJmin = 8\nJmax = 80\nH1 = 100-200\nI1 = <c>\n";

}  // namespace

TEST(AwgOutput, EmptyRecordsWriteNothing) {
  auto st = awgtest::new_record();
  awg_stat_init(st.get());
  Written w = write(*st);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.text, "");
  w = parse_and_write("# nothing here\nPrivateKey = x");
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.text, "");
}

TEST(AwgOutput, FiveLineExample) {
  const Written w = parse_and_write("[Interface]\njc=4\nJmax = 80\nJmin=8\nH1 = 100 - 200\nI1 = < C >\n");
  EXPECT_EQ(w.text, five_lines);
  EXPECT_EQ(w.result, int(std::strlen(five_lines)));
}

TEST(AwgOutput, EveryKeyInFixedOrder) {
  // The keys come in reverse. Number texts are kept as given, so S4 stays +4, while ranges are
  // rebuilt from their bounds, so 10-10 becomes 10.
  const Written w = parse_and_write(
      "I5=<c>\nI4=<t>\nI3=<r 3>\nI2=<rc 0002>\nI1=<B 0xAB>\nH4=40-49\nH3=30\nH2=20-29\nH1=10-10\n"
      "S4=+4\nS3=3\nS2=2\nS1=1\nJmax=80\nJmin=8\nJc=4");
  EXPECT_EQ(w.text,
            "Jc = 4\nJmin = 8\nJmax = 80\nS1 = 1\nS2 = 2\nS3 = 3\nS4 = +4\n"
            "H1 = 10\nH2 = 20-29\nH3 = 30\nH4 = 40-49\n"
            "I1 = <b 0xab>\nI2 = <rc 2>\nI3 = <r 3>\nI4 = <t>\nI5 = <c>\n");
  EXPECT_EQ(w.result, int(w.text.size()));
}

TEST(AwgOutput, BufferSizeBoundary) {
  const size_t length = std::strlen(five_lines);
  Written w = parse_and_write(five_lines, length + 1);
  EXPECT_EQ(w.result, int(length));
  EXPECT_EQ(w.text, five_lines);
  // Without room for the NUL the I1 line is left out whole, not cut short.
  w = parse_and_write(five_lines, length);
  EXPECT_EQ(w.result, -1);
  EXPECT_EQ(w.text, "Jc = 4\nJmin = 8\nJmax = 80\nH1 = 100-200\n");
  w = parse_and_write(five_lines, 7);  // exactly "Jc = 4\n"
  EXPECT_EQ(w.result, -1);
  EXPECT_EQ(w.text, "");
  w = parse_and_write(five_lines, 8);
  EXPECT_EQ(w.result, -1);
  EXPECT_EQ(w.text, "Jc = 4\n");
}

TEST(AwgOutput, HeaderLines) {
  // Two ranges dropped to 0-0 overlap each other, so no H line is written, not even the accepted H1.
  Written w = parse_and_write("H1 = 100\nH2 = 3\nH3 = 4\nJc = 4");
  EXPECT_EQ(w.text, "Jc = 4\n");
  // One dropped range overlaps nothing else.
  w = parse_and_write("H1 = 100\nH2 = 3000000000");
  // 3000000000 is above the parser's limit of 2147483647, so H2 was dropped to 0-0.
  EXPECT_EQ(w.text, "H1 = 100\n");

  auto st = awgtest::new_record();
  awg_stat_init(st.get());
  st->has_h1 = st->has_h2 = st->has_h3 = st->has_h4 = 1;
  st->h[0] = {0, 0};
  st->h[1] = {10, 10};
  st->h[2] = {20, 0};  // reversed with a zero end: neither overlaps nor is written
  st->h[3] = {4294967295U, 4294967295U};
  w = write(*st);
  EXPECT_EQ(w.result, int(w.text.size()));
  EXPECT_EQ(w.text, "H2 = 10\nH4 = 4294967295\n");
  // H2 now equals H4, and this one overlap holds back H2 and H4 alike.
  st->h[1] = {4294967295U, 4294967295U};
  w = write(*st);
  EXPECT_EQ(w.text, "");
}

TEST(AwgOutput, SetFlagsWithoutValuesWriteNothing) {
  auto st = awgtest::new_record();
  awg_stat_init(st.get());
  // Jc and I1 have a flag but no text, Jmax a text but no flag; only S4 has both.
  st->has_jc = st->has_s4 = st->has_i1 = 1;
  st->has_jmax = 0;
  std::strcpy(st->jmax, "80");  // a value without its flag is not written either
  std::strcpy(st->s4, "7");
  const Written w = write(*st);
  EXPECT_EQ(w.result, 7);
  EXPECT_EQ(w.text, "S4 = 7\n");
}

TEST(AwgOutput, LongestSequenceLine) {
  auto st = awgtest::new_record();
  awg_stat_init(st.get());
  st->has_jc = 1;
  std::strcpy(st->jc, "4");
  st->has_i1 = 1;
  // With "I1 = " and the line feed this makes a line of 10239 characters. One more is refused
  // below, although the buffer has ample room.
  std::memset(st->i1, 'c', 10233);
  Written w = write(*st);
  EXPECT_EQ(w.result, 7 + 5 + 10233 + 1);
  EXPECT_EQ(w.text, "Jc = 4\nI1 = " + std::string(10233, 'c') + "\n");
  st->i1[10233] = 'c';
  w = write(*st);
  EXPECT_EQ(w.result, -1);
  EXPECT_EQ(w.text, "Jc = 4\n");
  // A text without its NUL is read no further than its member.
  std::memset(st->i1, 'c', sizeof st->i1);
  // The eight bytes of jc now hold no NUL, so exactly eight digits are written.
  std::memset(st->jc, '9', sizeof st->jc);
  w = write(*st);
  EXPECT_EQ(w.result, -1);
  EXPECT_EQ(w.text, "Jc = 99999999\n");
}

TEST(AwgOutput, RefusesNullAndZeroSize) {
  auto st = awgtest::new_record();
  awg_stat_init(st.get());
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(awg_stat_to_config_buffer(nullptr, buf, sizeof buf), -1);
  EXPECT_EQ(awg_stat_to_config_buffer(st.get(), nullptr, 10), -1);
  EXPECT_EQ(awg_stat_to_config_buffer(st.get(), buf, 0), -1);
  EXPECT_EQ(buf[0], 'x');
  // An empty record needs one byte, for the NUL.
  EXPECT_EQ(awg_stat_to_config_buffer(st.get(), buf, 1), 0);
  EXPECT_EQ(buf[0], '\0');
}
