// The public records hold only 32-bit and byte members, so a host program built for any target
// shares them with the library at alignment 4. A 64-bit member would silently move the offsets on
// 32-bit ARM (8-byte alignment) but not on 32-bit x86, and would trap on MIPS when a caller embeds a
// record at a 4-byte boundary.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "digests/digest_vectors.h"

namespace {

static_assert(alignof(ip_addr_bin) == 4 && sizeof(ip_addr_bin) == 20);
static_assert(alignof(awg_hx_range) == 4 && alignof(awg_ix_token) == 4 && alignof(awg_stat) == 4);
static_assert(alignof(md5_ctx) == 4 && alignof(sha256_ctx) == 4);

// Storage whose record starts 4 bytes past an 8-byte boundary: the weakest alignment a C caller's
// struct member may give it.
template <typename T>
struct AtFourModEight {
  alignas(8) unsigned char storage[sizeof(T) + 8];
  T *get() { return new (storage + 4) T(); }
};

TEST(Records, AddressRecordsWorkAtFourByteAlignment) {
  AtFourModEight<ip_addr_bin> a, n;
  ip_addr_bin *addr = a.get();
  ip_addr_bin *net = n.get();
  ASSERT_EQ(ip_addr_str_to_bin("2001:db8:ffff:ffff:ffff:ffff:ffff:ffff", addr), 0);
  ASSERT_EQ(get_address_s_net(addr, 65, net), 0);
  unsigned char expected[16];
  ASSERT_EQ(inet_pton(AF_INET6, "2001:db8:ffff:ffff:8000::", expected), 1);
  EXPECT_EQ(net->family, AF_INET6);
  EXPECT_EQ(std::memcmp(net->address, expected, 16), 0);

  ASSERT_EQ(ip_addr_str_to_bin("10.20.30.40", addr), 0);
  ASSERT_EQ(get_address_s_net(addr, 12, net), 0);
  EXPECT_EQ(net->family, AF_INET);
  const unsigned char v4[4] = {10, 16, 0, 0};
  EXPECT_EQ(std::memcmp(net->address, v4, 4), 0);
}

TEST(Records, AwgRecordsWorkAtFourByteAlignment) {
  AtFourModEight<awg_hx_range> r1, r2;
  awg_hx_range *a = r1.get();
  awg_hx_range *b = r2.get();
  ASSERT_EQ(parse_amnezia_Hx("100-4294967295", &a->low, &a->high), 0);
  EXPECT_EQ(a->low, 100U);
  EXPECT_EQ(a->high, 4294967295U);
  *b = awg_hx_range{4294967295U, 4294967295U};
  EXPECT_EQ(overlap_closed(*a, *b), 1);

  std::vector<unsigned char> storage(sizeof(awg_ix_token) * 2 + 8);
  const auto base = reinterpret_cast<uintptr_t>(storage.data());
  auto *tokens = reinterpret_cast<awg_ix_token *>(storage.data() + ((8 - base % 8) % 8) + 4);
  size_t count = 0;
  ASSERT_EQ(validate_IX_sequence("<b 0xC0FFEE><rd 7>", tokens, &count, 2), 0);
  ASSERT_EQ(count, 2U);
  EXPECT_STREQ(tokens[0].hex, "c0ffee");
  EXPECT_EQ(tokens[0].byte_count, 3U);
  EXPECT_EQ(tokens[1].number, 7);
}

using digest_test::hex;

// Contexts at a 4-byte boundary, fed from an odd address: word loads of either must not trap.
TEST(Records, DigestContextsWorkAtFourByteAlignment) {
  alignas(8) unsigned char text[8] = {0, 'a', 'b', 'c'};
  AtFourModEight<md5_ctx> m;
  md5_ctx *md5 = m.get();
  unsigned char digest[32];
  md5_begin(md5);
  md5_hash(text + 1, 3, md5);
  md5_end(digest, md5);
  EXPECT_EQ(hex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");

  AtFourModEight<sha256_ctx> s;
  sha256_ctx *sha = s.get();
  sha256_init(sha);
  sha256_update(sha, text + 1, 3);
  sha256_final(sha, digest);
  EXPECT_EQ(hex(digest, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
