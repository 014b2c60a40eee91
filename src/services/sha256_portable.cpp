#include <bit>

#include "services/sha256_blocks.h"

namespace tq::sha256_impl {
namespace {

// Byte loads keep this endian-neutral and safe where unaligned word loads trap; compilers fuse
// them into one load where the CPU allows.
inline uint32_t load_be32(const unsigned char *p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

inline uint32_t big_sigma0(uint32_t x) { return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22); }
inline uint32_t big_sigma1(uint32_t x) { return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25); }
inline uint32_t small_sigma0(uint32_t x) { return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3); }
inline uint32_t small_sigma1(uint32_t x) { return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10); }

// One round with the working variables passed in rotated order, so no values are shuffled.
// Ch and Maj in their three-operation forms keep the dependency chain through e and a short.
inline void round(uint32_t a, uint32_t b, uint32_t c, uint32_t &d, uint32_t e, uint32_t f, uint32_t g,
                  uint32_t &h, uint32_t kw) {
  h += big_sigma1(e) + (g ^ (e & (f ^ g))) + kw;
  d += h;
  h += big_sigma0(a) + ((a & b) | (c & (a | b)));
}

template <int I>
inline uint32_t schedule(uint32_t (&w)[16]) {
  if constexpr (I >= 16) {
    w[I & 15] += small_sigma1(w[(I - 2) & 15]) + w[(I - 7) & 15] + small_sigma0(w[(I - 15) & 15]);
  }
  return w[I & 15] + kRoundConstants[I];
}

template <int I>
inline void eight_rounds(uint32_t (&v)[8], uint32_t (&w)[16]) {
  round(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], schedule<I>(w));
  round(v[7], v[0], v[1], v[2], v[3], v[4], v[5], v[6], schedule<I + 1>(w));
  round(v[6], v[7], v[0], v[1], v[2], v[3], v[4], v[5], schedule<I + 2>(w));
  round(v[5], v[6], v[7], v[0], v[1], v[2], v[3], v[4], schedule<I + 3>(w));
  round(v[4], v[5], v[6], v[7], v[0], v[1], v[2], v[3], schedule<I + 4>(w));
  round(v[3], v[4], v[5], v[6], v[7], v[0], v[1], v[2], schedule<I + 5>(w));
  round(v[2], v[3], v[4], v[5], v[6], v[7], v[0], v[1], schedule<I + 6>(w));
  round(v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[0], schedule<I + 7>(w));
}

}  // namespace

void blocks_portable(uint32_t state[8], const unsigned char *blocks, size_t count) noexcept {
  uint32_t v[8];
  for (int i = 0; i < 8; ++i) v[i] = state[i];
  for (; count > 0; --count, blocks += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(blocks + 4 * i);
    const uint32_t saved[8] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    eight_rounds<0>(v, w);
    eight_rounds<8>(v, w);
    eight_rounds<16>(v, w);
    eight_rounds<24>(v, w);
    eight_rounds<32>(v, w);
    eight_rounds<40>(v, w);
    eight_rounds<48>(v, w);
    eight_rounds<56>(v, w);
    for (int i = 0; i < 8; ++i) v[i] += saved[i];
  }
  for (int i = 0; i < 8; ++i) state[i] = v[i];
}

}  // namespace tq::sha256_impl
