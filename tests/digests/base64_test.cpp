#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct Pair {
  const char *bytes;
  const char *text;
};
// RFC 4648's examples: every tail length, padded.
constexpr Pair kPairs[] = {{"", ""},
                           {"f", "Zg=="},
                           {"fo", "Zm8="},
                           {"foo", "Zm9v"},
                           {"foob", "Zm9vYg=="},
                           {"fooba", "Zm9vYmE="},
                           {"foobar", "Zm9vYmFy"}};

// Decodes into a buffer of `size` bytes followed by guard bytes; the guards must stay.
int decode_guarded(const std::string &text, size_t size, std::string *out) {
  std::vector<unsigned char> buf(size + 8, 0xee);
  const int n = tq_b64_decode(text.c_str(), buf.data(), size);
  for (size_t i = size; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xee) << "written past the size at " << i;
  if (n >= 0) out->assign(reinterpret_cast<const char *>(buf.data()), static_cast<size_t>(n));
  if (n >= 0 && static_cast<size_t>(n) < size) {
    EXPECT_EQ(buf[static_cast<size_t>(n)], 0) << "no NUL after the bytes";
  }
  return n;
}

}  // namespace

TEST(Base64, StandardExamplesBothWays) {
  for (const Pair &p : kPairs) {
    char text[16];
    EXPECT_EQ(tq_b64_encode(p.bytes, std::strlen(p.bytes), text, sizeof text), static_cast<int>(std::strlen(p.text)));
    EXPECT_STREQ(text, p.text);
    std::string bytes;
    EXPECT_EQ(decode_guarded(p.text, 16, &bytes), static_cast<int>(std::strlen(p.bytes))) << p.text;
    EXPECT_EQ(bytes, p.bytes);
    EXPECT_EQ(tq_b64_decode(p.text, nullptr, 0), static_cast<int>(std::strlen(p.bytes))) << "measuring " << p.text;
  }
}

TEST(Base64, EncoderNeedsRoomForTheNul) {
  char out[8];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(tq_b64_encode("abc", 3, out, 5), 4);
  EXPECT_STREQ(out, "YWJj");
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(tq_b64_encode("abc", 3, out, 4), -1);
  EXPECT_EQ(out[4], '#');
  EXPECT_EQ(tq_b64_encode("abcd", 4, out, 7), -1);  // the padded tail needs 8 and a NUL
  EXPECT_EQ(std::string(out, 4), "YWJj");           // groups that fitted stay
  EXPECT_EQ(out[4], '#');
  EXPECT_EQ(tq_b64_encode("", 0, out, 1), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(tq_b64_encode("", 0, out, 0), -1);
  EXPECT_EQ(tq_b64_encode(nullptr, 3, out, sizeof out), -1);
  EXPECT_EQ(tq_b64_encode("abc", 3, nullptr, 8), -1);
}

TEST(Base64, DecoderOutputSize) {
  std::string bytes;
  EXPECT_EQ(decode_guarded("YWJj", 4, &bytes), 3);  // room for the NUL: checked by the helper
  EXPECT_EQ(decode_guarded("YWJj", 3, &bytes), 3);  // exactly the bytes, no NUL, guards untouched
  EXPECT_EQ(bytes, "abc");
  EXPECT_EQ(decode_guarded("YWJj", 2, &bytes), -1);
  EXPECT_EQ(decode_guarded("YWJjZA==", 4, &bytes), 4);
  EXPECT_EQ(decode_guarded("YWJjZA==", 3, &bytes), -1);
  EXPECT_EQ(decode_guarded("Zg==", 0, &bytes), -1);
  // Long enough for the fast path, with the buffer ending inside it.
  const std::string long_text = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldY";  // 24 bytes
  for (size_t size = 0; size < 24; ++size) EXPECT_EQ(decode_guarded(long_text, size, &bytes), -1) << size;
  EXPECT_EQ(decode_guarded(long_text, 24, &bytes), 24);
  EXPECT_EQ(bytes, "ABCDEFGHIJKLMNOPQRSTUVWX");
}

// The decoder finds the end as it goes: each prefix of a text sits in a heap block of exactly its
// length and NUL, where the address sanitizer faults a read past the terminator (a std::string
// would hide one in its spare capacity).
TEST(Base64, DecoderReadsNothingPastTheTerminator) {
  const std::string text = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=";  // A to Z
  for (size_t len = 0; len <= text.size(); ++len) {
    std::unique_ptr<char[]> block(new char[len + 1]);
    std::memcpy(block.get(), text.data(), len);
    block[len] = '\0';
    const int expected = len == text.size() ? 26 : len % 4 == 0 ? static_cast<int>(len / 4 * 3) : -1;
    unsigned char out[32];
    EXPECT_EQ(tq_b64_decode(block.get(), out, sizeof out), expected) << len;
    EXPECT_EQ(tq_b64_decode(block.get(), nullptr, 0), expected) << "measuring " << len;
    if (expected > 0) {
      EXPECT_EQ(std::memcmp(out, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", static_cast<size_t>(expected)), 0) << len;
    }
  }
}

TEST(Base64, DecoderSkipsWhiteSpaceAnywhere) {
  for (const char *text :
       {" YWJj", "Y W J j", "YW\nJj\r\n", "\tY\vW\fJ\rj ", "YWJjZA = = ", "YWJjZA=\n=\n", "YWJjZGU= \t"}) {
    std::string bytes;
    const int n = decode_guarded(text, 16, &bytes);
    EXPECT_GT(n, 0) << text;
    EXPECT_EQ(bytes, std::string("abcde").substr(0, static_cast<size_t>(n))) << text;
  }
}

TEST(Base64, DecoderRefusesMalformedText) {
  const char *bad[] = {
      "Zg=",                   // one '=' where two are needed
      "Zg= ",                  // ... also with white space after it
      "Zh==",                  // bits carried past the last byte
      "Zm9=",                  // ... in the two-byte tail
      "Zm9v*A==",              // outside the alphabet
      "Zm9v\x80w==",           // a byte above 0x7f (signed char on x86)
      "Zg==a",                 // data after the padding
      "Zm8=Zm8=",              // a second group after padding
      "=Zg=",                  // '=' first in a group
      "Z===",                  // '=' second in a group
      "Zm8",                   // ends inside a group without padding
      "Z",                     //
      "Zm9vYmFyZm9vYmFy-A==",  // URL-safe alphabet is not ours
  };
  for (const char *text : bad) {
    unsigned char buf[32];
    EXPECT_EQ(tq_b64_decode(text, buf, sizeof buf), -1) << text;
    EXPECT_EQ(tq_b64_decode(text, nullptr, 0), -1) << "measuring " << text;
  }
  EXPECT_EQ(tq_b64_decode(nullptr, nullptr, 0), -1);
}

TEST(Base64, RandomRoundTrips) {
  std::mt19937 rng(64);
  for (int round = 0; round < 300; ++round) {
    std::vector<unsigned char> data(std::uniform_int_distribution<size_t>(0, 200)(rng));
    for (auto &b : data) b = static_cast<unsigned char>(rng());
    std::string text(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int len = tq_b64_encode(data.data(), data.size(), text.data(), text.size());
    ASSERT_EQ(len, static_cast<int>(text.size() - 1));
    text.resize(static_cast<size_t>(len));
    // White space at random places, as line-wrapped or hand-edited text has it.
    std::string spaced;
    for (char c : text) {
      if (rng() % 5 == 0) spaced += " \t\r\n"[rng() % 4];
      spaced += c;
    }
    for (const std::string &input : {text, spaced}) {
      ASSERT_EQ(tq_b64_decode(input.c_str(), nullptr, 0), static_cast<int>(data.size())) << input;
      std::vector<unsigned char> back(data.size() + 1, 0xee);
      ASSERT_EQ(tq_b64_decode(input.c_str(), back.data(), back.size()), static_cast<int>(data.size())) << input;
      EXPECT_EQ(std::vector<unsigned char>(back.begin(), back.end() - 1), data) << input;
      EXPECT_EQ(back.back(), 0);
    }
  }
}
