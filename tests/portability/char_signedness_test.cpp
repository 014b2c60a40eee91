// Bytes 0x80 and above: a plain char is signed on x86 and MIPS but unsigned on ARM, so a byte used
// as a table index or handed to <ctype.h> without a cast to unsigned char behaves differently per
// target. Every test here sweeps all of them.
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(HighBytes, ShellScreeningFlagsExactlyTheMetacharacters) {
  const std::string risky = "$&();<>`|\n";
  for (int b = 1; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const std::string alone(1, c);
    const int expected = risky.find(c) != std::string::npos ? 1 : 0;
    EXPECT_EQ(str_check_shell_injecting(alone.c_str()), expected) << "byte " << b;
    if (b >= 0x80) {
      EXPECT_EQ(str_check_shell_injecting(("a" + alone + "b").c_str()), 0) << "byte " << b;
      EXPECT_EQ(str_check_shell_injecting((alone + ";reboot").c_str()), 1) << "byte " << b;
      EXPECT_EQ(str_check_shell_injecting((alone + alone + "`id`").c_str()), 1) << "byte " << b;
    }
  }
}

TEST(HighBytes, AwgHeaderValuesRefuseThemAnywhere) {
  for (int b = 0x80; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    for (const std::string &text : {c + "100", "100" + c, "10" + c + "0", "100" + c + "-200", "100-" + c + "200"}) {
      uint32_t low = 7, high = 8;
      EXPECT_EQ(parse_amnezia_Hx(text.c_str(), &low, &high), 1) << "byte " << b << " in " << text;
      EXPECT_EQ(low, 7U);
      EXPECT_EQ(high, 8U);
    }
  }
}

TEST(HighBytes, AwgTagSequencesRefuseThemInHexDigitsAndNumbers) {
  std::vector<awg_ix_token> tokens(4);
  for (int b = 0x80; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    for (const std::string &text : {"<b 0xab" + c + "cd>", "<b 0x" + c + "1>", "<r 1" + c + "0>", "<c>" + c + "<t>"}) {
      size_t count = 99;
      EXPECT_EQ(validate_IX_sequence(text.c_str(), tokens.data(), &count, tokens.size()), 1)
          << "byte " << b << " in " << text;
    }
  }
  // The same sequences without the byte are accepted, so the byte alone is refused.
  size_t count = 0;
  EXPECT_EQ(validate_IX_sequence("<b 0xabcd> <r 10> <c><t>", tokens.data(), &count, tokens.size()), 0);
  EXPECT_EQ(count, 4U);
  EXPECT_STREQ(tokens[0].hex, "abcd");
}

TEST(HighBytes, Base64DecodingRefusesThemAndEncodingMapsThemByValue) {
  for (int b = 0x80; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    // Refused whether a decoder would take the byte as a digit (first four) or skip it as space.
    for (const std::string &text : {c + "IDB", "Q" + c + "DB", "QI" + c + "B", "QID" + c, c + "QIDB", "QI" + c + "DB",
                                    "QIDB" + c, "QQ==" + c, "QQ=" + c + "="}) {
      unsigned char out[8];
      EXPECT_EQ(tq_b64_decode(text.c_str(), out, sizeof out), -1) << "byte " << b << " at " << text.find(c);
      EXPECT_EQ(tq_b64_decode(text.c_str(), nullptr, 0), -1) << "byte " << b << " at " << text.find(c);
    }
  }
  struct Case {
    const char *bytes;
    size_t length;
    const char *text;
  };
  for (const Case &c : {Case{"\xff\xff\xff", 3, "////"}, Case{"\x80", 1, "gA=="}, Case{"\xfb\xff", 2, "+/8="},
                        Case{"\x80\x00\x7f", 3, "gAB/"}, Case{"\xde\xad\xbe\xef", 4, "3q2+7w=="}}) {
    char text[16];
    ASSERT_EQ(tq_b64_encode(c.bytes, c.length, text, sizeof text), static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(text, c.text);
    unsigned char back[8];
    ASSERT_EQ(tq_b64_decode(c.text, back, sizeof back), static_cast<int>(c.length)) << c.text;
    EXPECT_EQ(std::memcmp(back, c.bytes, c.length), 0) << c.text;
  }
}

}  // namespace
