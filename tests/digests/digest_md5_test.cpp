/*
 * Checks the MD5 functions of tq-utils at three levels: digests of strings in memory, the fields
 * of the context between calls, and digests of files on a test board. The string tests go through
 * one helper that runs begin, hash and end in that order and compares hex text with known digests.
 * The same data must give the same digest however it is cut into pieces.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstddef>
#include <cstring>
#include <random>

#include "digest_vectors.h"
#include "support/fixture.h"

namespace {

using digest_test::hex;

// The pieces must not add up to more than data.size(), since the pointer moves on by each length
// unchecked. An empty list hashes nothing and gives the digest of the empty string.
std::string md5_of(const std::string &data, const std::vector<size_t> &pieces) {
  md5_ctx ctx;
  md5_begin(&ctx);
  const char *p = data.data();
  for (size_t n : pieces) {
    md5_hash(p, n, &ctx);
    p += n;
  }
  unsigned char digest[16];
  md5_end(digest, &ctx);
  return hex(digest, sizeof digest);
}

std::string md5_whole(const std::string &data) { return md5_of(data, {data.size()}); }

}  // namespace

TEST(Md5, StandardVectorsInOneCall) {
  for (const auto &v : digest_test::text_vectors()) EXPECT_EQ(md5_whole(v.text), v.md5) << v.text.size();
  for (const auto &v : digest_test::kPatternVectors) {
    EXPECT_EQ(md5_whole(digest_test::pattern(v.length)), v.md5) << v.length;
  }
}

TEST(Md5, RandomSplitsGiveTheSameDigest) {
  std::mt19937 rng(5);
  for (const auto &v : digest_test::kPatternVectors) {
    const std::string data = digest_test::pattern(v.length);
    for (int round = 0; round < 20; ++round) {
      EXPECT_EQ(md5_of(data, digest_test::random_pieces(data.size(), rng)), v.md5) << v.length;
    }
  }
  const std::string million(1000000, 'a');
  EXPECT_EQ(md5_of(million, digest_test::random_pieces(million.size(), rng)), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, ContextCountsBytesAndEndWipesIt) {
  static_assert(offsetof(md5_ctx, lo) == 0 && offsetof(md5_ctx, hi) == 4 && offsetof(md5_ctx, a) == 8 &&
                offsetof(md5_ctx, d) == 20 && offsetof(md5_ctx, buffer) == 24 && sizeof(md5_ctx) == 88);
  const std::string data = digest_test::pattern(130);
  md5_ctx ctx;
  md5_begin(&ctx);
  md5_hash(data.data(), data.size(), &ctx);
  EXPECT_EQ(ctx.lo, 130u);
  EXPECT_EQ(ctx.hi, 0u);
  // 130 bytes are two blocks of 64 and 2 more, so bytes 128 and 129 wait at the start of the
  // buffer.
  EXPECT_EQ(std::memcmp(ctx.buffer, data.data() + 128, 2), 0);

  // Counts of 2^29 bytes and more move into the high part, which the padding turns into bits.
  ctx.lo = 0x1fffffc2u;  // two bytes still pending
  // 0x1fffffc2 + 62 = 0x20000000, which is 2^29, so the low part wraps to 0 and carries 1 into the
  // high part. The 62 bytes also fill the block that held two.
  md5_hash(data.data(), 62, &ctx);
  EXPECT_EQ(ctx.lo, 0u);
  EXPECT_EQ(ctx.hi, 1u);

  unsigned char digest[16];
  md5_end(digest, &ctx);
  const md5_ctx zero{};
  EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof ctx), 0);
}

TEST(Md5, FileDigest) {
  tqtest::Board board;
  const std::string data = digest_test::pattern(1000);
  board.write("/data/image.bin", data);
  board.write("/data/empty", "");
  unsigned char digest[16];
  // The result is the number of bytes hashed, so an empty file gives 0 and only -1 means failure.
  EXPECT_EQ(md5sum(board.path("/data/image.bin").c_str(), digest), 1000);
  EXPECT_EQ(hex(digest, 16), md5_whole(data));
  EXPECT_EQ(hex(digest, 16), "10046f077f2082ac19676b8079f1cb1a");
  EXPECT_EQ(md5sum(board.path("/data/empty").c_str(), digest), 0);
  EXPECT_EQ(hex(digest, 16), "d41d8cd98f00b204e9800998ecf8427e");

  unsigned char untouched[16];
  std::memset(untouched, 0x5a, sizeof untouched);
  EXPECT_EQ(md5sum(board.path("/data/missing").c_str(), untouched), -1);
  for (unsigned char b : untouched) EXPECT_EQ(b, 0x5a);
  EXPECT_EQ(md5sum(nullptr, digest), -1);
  EXPECT_EQ(md5sum(board.path("/data/image.bin").c_str(), nullptr), -1);
}
