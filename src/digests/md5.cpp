#include <tq-utils.h>

#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>

#include "sys/handles.h"

namespace {

// One possibly unaligned word load (one or two instructions on the CPUs we serve), swapped on
// big-endian ones: on MIPS that is four instructions a word where byte loads take ten.
inline uint32_t load_le32(const unsigned char *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

inline void store_le32(unsigned char *p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// The step is latency-bound on b, the previous result. The message word and constant are added
// first, and each function is arranged so that as little as possible waits for b.
template <int S>
inline void step_f(uint32_t &a, uint32_t b, uint32_t c, uint32_t d, uint32_t mk) {
  a += mk + (d ^ (b & (c ^ d)));
  a = std::rotl(a, S) + b;
}
// Wide out-of-order cores wait on b; the in-order cores of routers (MIPS 24K/74K, ARM Cortex-A7/A9)
// spend a cycle per instruction instead, so there the form with fewer instructions wins.
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
#define TQ_MD5_SHORT_PATH_THROUGH_B 1
#endif

template <int S>
inline void step_g(uint32_t &a, uint32_t b, uint32_t c, uint32_t d, uint32_t mk) {
#if TQ_MD5_SHORT_PATH_THROUGH_B
  // (b & d) | (c & ~d) with disjoint bits, so the halves add; c & ~d does not wait for b.
  a += mk + (c & ~d);
  a += b & d;
#else
  a += mk + (c ^ (d & (b ^ c)));
#endif
  a = std::rotl(a, S) + b;
}
template <int S>
inline void step_h(uint32_t &a, uint32_t b, uint32_t c, uint32_t d, uint32_t mk) {
  a += mk + (b ^ (c ^ d));
  a = std::rotl(a, S) + b;
}
template <int S>
inline void step_i(uint32_t &a, uint32_t b, uint32_t c, uint32_t d, uint32_t mk) {
  a += mk + (c ^ (b | ~d));
  a = std::rotl(a, S) + b;
}

void md5_blocks(md5_ctx *ctx, const unsigned char *p, size_t count) {
  uint32_t a = ctx->a, b = ctx->b, c = ctx->c, d = ctx->d;
  for (; count > 0; --count, p += 64) {
    uint32_t x[16];
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) x[i] = load_le32(p + 4 * i);
    const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

    step_f<7>(a, b, c, d, x[0] + 0xd76aa478);
    step_f<12>(d, a, b, c, x[1] + 0xe8c7b756);
    step_f<17>(c, d, a, b, x[2] + 0x242070db);
    step_f<22>(b, c, d, a, x[3] + 0xc1bdceee);
    step_f<7>(a, b, c, d, x[4] + 0xf57c0faf);
    step_f<12>(d, a, b, c, x[5] + 0x4787c62a);
    step_f<17>(c, d, a, b, x[6] + 0xa8304613);
    step_f<22>(b, c, d, a, x[7] + 0xfd469501);
    step_f<7>(a, b, c, d, x[8] + 0x698098d8);
    step_f<12>(d, a, b, c, x[9] + 0x8b44f7af);
    step_f<17>(c, d, a, b, x[10] + 0xffff5bb1);
    step_f<22>(b, c, d, a, x[11] + 0x895cd7be);
    step_f<7>(a, b, c, d, x[12] + 0x6b901122);
    step_f<12>(d, a, b, c, x[13] + 0xfd987193);
    step_f<17>(c, d, a, b, x[14] + 0xa679438e);
    step_f<22>(b, c, d, a, x[15] + 0x49b40821);

    step_g<5>(a, b, c, d, x[1] + 0xf61e2562);
    step_g<9>(d, a, b, c, x[6] + 0xc040b340);
    step_g<14>(c, d, a, b, x[11] + 0x265e5a51);
    step_g<20>(b, c, d, a, x[0] + 0xe9b6c7aa);
    step_g<5>(a, b, c, d, x[5] + 0xd62f105d);
    step_g<9>(d, a, b, c, x[10] + 0x02441453);
    step_g<14>(c, d, a, b, x[15] + 0xd8a1e681);
    step_g<20>(b, c, d, a, x[4] + 0xe7d3fbc8);
    step_g<5>(a, b, c, d, x[9] + 0x21e1cde6);
    step_g<9>(d, a, b, c, x[14] + 0xc33707d6);
    step_g<14>(c, d, a, b, x[3] + 0xf4d50d87);
    step_g<20>(b, c, d, a, x[8] + 0x455a14ed);
    step_g<5>(a, b, c, d, x[13] + 0xa9e3e905);
    step_g<9>(d, a, b, c, x[2] + 0xfcefa3f8);
    step_g<14>(c, d, a, b, x[7] + 0x676f02d9);
    step_g<20>(b, c, d, a, x[12] + 0x8d2a4c8a);

    step_h<4>(a, b, c, d, x[5] + 0xfffa3942);
    step_h<11>(d, a, b, c, x[8] + 0x8771f681);
    step_h<16>(c, d, a, b, x[11] + 0x6d9d6122);
    step_h<23>(b, c, d, a, x[14] + 0xfde5380c);
    step_h<4>(a, b, c, d, x[1] + 0xa4beea44);
    step_h<11>(d, a, b, c, x[4] + 0x4bdecfa9);
    step_h<16>(c, d, a, b, x[7] + 0xf6bb4b60);
    step_h<23>(b, c, d, a, x[10] + 0xbebfbc70);
    step_h<4>(a, b, c, d, x[13] + 0x289b7ec6);
    step_h<11>(d, a, b, c, x[0] + 0xeaa127fa);
    step_h<16>(c, d, a, b, x[3] + 0xd4ef3085);
    step_h<23>(b, c, d, a, x[6] + 0x04881d05);
    step_h<4>(a, b, c, d, x[9] + 0xd9d4d039);
    step_h<11>(d, a, b, c, x[12] + 0xe6db99e5);
    step_h<16>(c, d, a, b, x[15] + 0x1fa27cf8);
    step_h<23>(b, c, d, a, x[2] + 0xc4ac5665);

    step_i<6>(a, b, c, d, x[0] + 0xf4292244);
    step_i<10>(d, a, b, c, x[7] + 0x432aff97);
    step_i<15>(c, d, a, b, x[14] + 0xab9423a7);
    step_i<21>(b, c, d, a, x[5] + 0xfc93a039);
    step_i<6>(a, b, c, d, x[12] + 0x655b59c3);
    step_i<10>(d, a, b, c, x[3] + 0x8f0ccc92);
    step_i<15>(c, d, a, b, x[10] + 0xffeff47d);
    step_i<21>(b, c, d, a, x[1] + 0x85845dd1);
    step_i<6>(a, b, c, d, x[8] + 0x6fa87e4f);
    step_i<10>(d, a, b, c, x[15] + 0xfe2ce6e0);
    step_i<15>(c, d, a, b, x[6] + 0xa3014314);
    step_i<21>(b, c, d, a, x[13] + 0x4e0811a1);
    step_i<6>(a, b, c, d, x[4] + 0xf7537e82);
    step_i<10>(d, a, b, c, x[11] + 0xbd3af235);
    step_i<15>(c, d, a, b, x[2] + 0x2ad7d2bb);
    step_i<21>(b, c, d, a, x[9] + 0xeb86d391);

    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  ctx->a = a;
  ctx->b = b;
  ctx->c = c;
  ctx->d = d;
}

}  // namespace

extern "C" void md5_begin(md5_ctx *ctx) noexcept {
  if (ctx == nullptr) return;
  ctx->lo = ctx->hi = 0;
  ctx->a = 0x67452301;
  ctx->b = 0xefcdab89;
  ctx->c = 0x98badcfe;
  ctx->d = 0x10325476;
}

extern "C" void md5_hash(const void *data, size_t length, md5_ctx *ctx) noexcept {
  if (ctx == nullptr || data == nullptr || length == 0) return;
  const uint32_t before = ctx->lo;
  ctx->lo = (before + static_cast<uint32_t>(length)) & 0x1fffffff;
  if (ctx->lo < before) ++ctx->hi;
  ctx->hi += static_cast<uint32_t>(length >> 29);

  const auto *p = static_cast<const unsigned char *>(data);
  const size_t used = before & 0x3f;
  if (used != 0) {
    const size_t take = length < 64 - used ? length : 64 - used;
    std::memcpy(ctx->buffer + used, p, take);
    if (used + take < 64) return;
    md5_blocks(ctx, ctx->buffer, 1);
    p += take;
    length -= take;
  }
  md5_blocks(ctx, p, length / 64);
  if (length % 64 != 0) std::memcpy(ctx->buffer, p + length / 64 * 64, length % 64);
}

extern "C" void md5_end(void *digest, md5_ctx *ctx) noexcept {
  if (ctx == nullptr) return;
  size_t used = ctx->lo & 0x3f;
  ctx->buffer[used++] = 0x80;
  if (64 - used < 8) {
    std::memset(ctx->buffer + used, 0, 64 - used);
    md5_blocks(ctx, ctx->buffer, 1);
    used = 0;
  }
  std::memset(ctx->buffer + used, 0, 56 - used);
  store_le32(ctx->buffer + 56, ctx->lo << 3);
  store_le32(ctx->buffer + 60, ctx->hi);
  md5_blocks(ctx, ctx->buffer, 1);
  if (digest != nullptr) {
    auto *out = static_cast<unsigned char *>(digest);
    store_le32(out, ctx->a);
    store_le32(out + 4, ctx->b);
    store_le32(out + 8, ctx->c);
    store_le32(out + 12, ctx->d);
  }
  std::memset(ctx, 0, sizeof *ctx);
}

// Large reads: the digest covers the same bytes as with small ones, with far fewer copies.
extern "C" int md5sum(const char *path, void *digest) noexcept {
  if (path == nullptr || digest == nullptr) return -1;
  tq::UniqueFile f(std::fopen(path, "re"));
  if (!f) return -1;
  md5_ctx ctx;
  md5_begin(&ctx);
  unsigned char chunk[16384];
  size_t total = 0;
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, f.get())) > 0; total += got) md5_hash(chunk, got, &ctx);
  md5_end(digest, &ctx);
  // The count is an int: beyond its range the digest is still whole, the count saturates.
  return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}
