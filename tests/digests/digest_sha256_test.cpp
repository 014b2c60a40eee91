// Registered twice with ctest: once as built, once with TQ_DIGESTS_PORTABLE=1, so the CPU path and
// the portable path meet the same vectors.
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstddef>
#include <cstring>
#include <random>

#include "digest_vectors.h"

namespace {

using digest_test::hex;

// Each length is narrowed to unsigned int for sha256_update, so a single piece must fit in that
// type. As the pointer advances by each length unchecked, the pieces together must stay within the
// data.
std::string sha256_of(const std::string &data, const std::vector<size_t> &pieces) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  const auto *p = reinterpret_cast<const unsigned char *>(data.data());
  for (size_t n : pieces) {
    sha256_update(&ctx, p, static_cast<unsigned int>(n));
    p += n;
  }
  unsigned char digest[32];
  sha256_final(&ctx, digest);
  return hex(digest, sizeof digest);
}

std::string sha256_whole(const std::string &data) { return sha256_of(data, {data.size()}); }

}  // namespace

TEST(Sha256, StandardVectorsInOneCall) {
  for (const auto &v : digest_test::text_vectors()) EXPECT_EQ(sha256_whole(v.text), v.sha256) << v.text.size();
  for (const auto &v : digest_test::kPatternVectors) {
    EXPECT_EQ(sha256_whole(digest_test::pattern(v.length)), v.sha256) << v.length;
  }
}

TEST(Sha256, RandomSplitsGiveTheSameDigest) {
  std::mt19937 rng(9);
  for (const auto &v : digest_test::kPatternVectors) {
    const std::string data = digest_test::pattern(v.length);
    for (int round = 0; round < 20; ++round) {
      EXPECT_EQ(sha256_of(data, digest_test::random_pieces(data.size(), rng)), v.sha256) << v.length;
    }
  }
  const std::string million(1000000, 'a');
  EXPECT_EQ(sha256_of(million, digest_test::random_pieces(million.size(), rng)),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, ContextHoldsPendingBytesAndCompletedBits) {
  // The offsets leave 64 bytes for the pending block, 4 for its fill count, 8 for the two
  // bit-count words and 32 for the state, 108 in all without padding.
  static_assert(offsetof(sha256_ctx, data) == 0 && offsetof(sha256_ctx, datalen) == 64 &&
                offsetof(sha256_ctx, bitlen) == 68 && offsetof(sha256_ctx, state) == 76 && sizeof(sha256_ctx) == 108);
  const std::string data = digest_test::pattern(130);
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, reinterpret_cast<const unsigned char *>(data.data()), 100);
  sha256_update(&ctx, reinterpret_cast<const unsigned char *>(data.data()) + 100, 30);
  // The first call completes one block and leaves 36 bytes. The second needs 28 of its 30 to
  // complete another, which leaves 2. The bit count covers completed blocks only: 2 * 512 = 1024,
  // not the 1040 bits passed in.
  EXPECT_EQ(ctx.datalen, 2u);
  EXPECT_EQ(ctx.bitlen[0], 1024u);
  EXPECT_EQ(ctx.bitlen[1], 0u);
  EXPECT_EQ(std::memcmp(ctx.data, data.data() + 128, 2), 0);

  // The low bit word carries into the high one.
  ctx.bitlen[0] = 0xfffffe00u;
  // The 62 bytes join the 2 pending ones to complete a block, and 0xfffffe00 + 512 is 2^32, so the
  // low word becomes 0 and the high word 1.
  sha256_update(&ctx, reinterpret_cast<const unsigned char *>(data.data()), 62);
  EXPECT_EQ(ctx.datalen, 0u);
  EXPECT_EQ(ctx.bitlen[0], 0u);
  EXPECT_EQ(ctx.bitlen[1], 1u);
}

TEST(Sha256, HexTextIsCutToTheBuffer) {
  const std::string empty_digest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  // 65 holds all 64 digits and the terminator. 64 loses the last digit, 10 keeps nine digits and
  // so cuts a byte's pair in half, and 1 has room for the terminator alone.
  for (size_t size : {65u, 64u, 10u, 2u, 1u}) {
    char buf[80];
    // The filler shows any write at or past the given size, which the loop below looks for byte by
    // byte.
    std::memset(buf, '#', sizeof buf);
    sha256("", buf, size);
    EXPECT_EQ(std::string(buf), empty_digest.substr(0, size - 1)) << size;
    for (size_t i = size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << "byte " << i << " of size " << size;
  }
  char buf[65];
  sha256("abc", buf, sizeof buf);
  EXPECT_STREQ(buf, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, FreeWipesAndAcceptsNull) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, reinterpret_cast<const unsigned char *>("abc"), 3);
  sha256_free(&ctx);
  const sha256_ctx zero{};
  EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof ctx), 0);
  // These calls return nothing to compare, so the test passes when none of them crashes.
  sha256_free(nullptr);
  sha256_init(nullptr);
  sha256_update(nullptr, reinterpret_cast<const unsigned char *>("abc"), 3);
  sha256_final(nullptr, nullptr);
  sha256(nullptr, nullptr, 65);
}
