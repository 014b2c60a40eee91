// Portable SHA-256 compression. The message schedule for four rounds ahead is computed between the
// rounds, so its work overlaps theirs; where the compiler has 128-bit vectors (x86-64, NEON) it runs
// four words at a time, elsewhere in plain integers.
#include <bit>
#include <cstring>
#include <utility>

#include "digests/sha256_blocks.h"

#if defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector) && (defined(__SSE2__) || defined(__ARM_NEON)) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define TQ_SHA256_VECTOR_SCHEDULE 1
#endif
#endif

namespace tq::sha256_impl {
namespace {

inline uint32_t load_be32(const unsigned char *p) {
  // Byte loads stay endian-neutral and never fault on alignment; compilers fuse them where allowed.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

inline uint32_t big_sigma0(uint32_t x) { return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22); }
inline uint32_t big_sigma1(uint32_t x) { return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25); }
inline uint32_t small_sigma0(uint32_t x) { return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3); }
inline uint32_t small_sigma1(uint32_t x) { return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10); }

// One round with the working variables passed in rotated order, so nothing is moved between
// rounds. Ch as two disjoint halves added separately, and Maj reusing the previous round's b ^ c
// (`bc`), take the fewest operations on the path through e and a.
[[gnu::always_inline]] inline void round(uint32_t a, uint32_t b, uint32_t &d, uint32_t e, uint32_t f, uint32_t g,
                                         uint32_t &h, uint32_t kw, uint32_t &bc) {
  h += kw + ((e & f) + (~e & g)) + big_sigma1(e);
  d += h;
  const uint32_t ab = a ^ b;
  h += big_sigma0(a) + (b ^ (ab & bc));
  bc = ab;
}

// Four rounds; odd groups continue the rotation where even ones stop.
template <int Q>
[[gnu::always_inline]] inline void four_rounds(uint32_t (&v)[8], const uint32_t *kw, uint32_t &bc) {
  if constexpr (Q % 2 == 0) {
    round(v[0], v[1], v[3], v[4], v[5], v[6], v[7], kw[0], bc);
    round(v[7], v[0], v[2], v[3], v[4], v[5], v[6], kw[1], bc);
    round(v[6], v[7], v[1], v[2], v[3], v[4], v[5], kw[2], bc);
    round(v[5], v[6], v[0], v[1], v[2], v[3], v[4], kw[3], bc);
  } else {
    round(v[4], v[5], v[7], v[0], v[1], v[2], v[3], kw[0], bc);
    round(v[3], v[4], v[6], v[7], v[0], v[1], v[2], kw[1], bc);
    round(v[2], v[3], v[5], v[6], v[7], v[0], v[1], kw[2], bc);
    round(v[1], v[2], v[4], v[5], v[6], v[7], v[0], kw[3], bc);
  }
}

// Message words in plain integers: a ring of the last sixteen.
struct ScalarSchedule {
  uint32_t w[16];

  void load(const unsigned char *block, uint32_t *kw) {
    for (int i = 0; i < 16; ++i) {
      w[i] = load_be32(block + 4 * i);
      kw[i] = w[i] + kRoundConstants[i];
    }
  }
  // Words 4q to 4q + 3, q from 4 to 15.
  [[gnu::always_inline]] void next(int q, uint32_t *kw) {
    for (int t = 4 * q; t < 4 * q + 4; ++t) {
      w[t & 15] += small_sigma1(w[(t - 2) & 15]) + w[(t - 7) & 15] + small_sigma0(w[(t - 15) & 15]);
      kw[t] = w[t & 15] + kRoundConstants[t];
    }
  }
};

#if TQ_SHA256_VECTOR_SCHEDULE
using u32x4 = uint32_t __attribute__((vector_size(16)));

inline u32x4 load_u32x4(const void *p) {
  u32x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store_u32x4(void *p, u32x4 v) { std::memcpy(p, &v, sizeof v); }

// Message words four at a time: the last sixteen in four vectors.
struct VectorSchedule {
  u32x4 x[4];

  static u32x4 sigma0(u32x4 v) { return (v >> 7) ^ (v >> 18) ^ (v >> 3) ^ (v << 25) ^ (v << 14); }
  static u32x4 sigma1(u32x4 v) { return (v >> 17) ^ (v >> 19) ^ (v >> 10) ^ (v << 15) ^ (v << 13); }

  void load(const unsigned char *block, uint32_t *kw) {
    for (int q = 0; q < 4; ++q) {
      const u32x4 raw = load_u32x4(block + 16 * q);
      x[q] = (raw >> 24) | ((raw >> 8) & 0xff00) | ((raw << 8) & 0xff0000) | (raw << 24);
      store_u32x4(kw + 4 * q, x[q] + load_u32x4(&kRoundConstants[4 * q]));
    }
  }
  // Words 4q to 4q + 3. The last two depend on the first two, hence the two halves of sigma1.
  [[gnu::always_inline]] void next(int q, uint32_t *kw) {
    const u32x4 zero = {0, 0, 0, 0};
    const u32x4 w15 = __builtin_shufflevector(x[0], x[1], 1, 2, 3, 4);
    const u32x4 w7 = __builtin_shufflevector(x[2], x[3], 1, 2, 3, 4);
    u32x4 w = x[0] + sigma0(w15) + w7;
    u32x4 s = sigma1(__builtin_shufflevector(x[3], x[3], 2, 3, 2, 3));
    w += __builtin_shufflevector(s, zero, 0, 1, 4, 5);
    s = sigma1(__builtin_shufflevector(w, w, 0, 1, 0, 1));
    w += __builtin_shufflevector(zero, s, 0, 1, 6, 7);
    x[0] = x[1];
    x[1] = x[2];
    x[2] = x[3];
    x[3] = w;
    store_u32x4(kw + 4 * q, w + load_u32x4(&kRoundConstants[4 * q]));
  }
};
#endif

template <int Q, class Schedule>
[[gnu::always_inline]] inline void quad(uint32_t (&v)[8], Schedule &schedule, uint32_t *kw, uint32_t &bc) {
  if constexpr (Q < 12) schedule.next(Q + 4, kw);
  four_rounds<Q>(v, kw + 4 * Q, bc);
}

template <class Schedule, int... Q>
[[gnu::always_inline]] inline void rounds(uint32_t (&v)[8], Schedule &schedule, uint32_t *kw,
                                          std::integer_sequence<int, Q...>) {
  uint32_t bc = v[1] ^ v[2];
  (quad<Q>(v, schedule, kw, bc), ...);
}

template <class Schedule>
[[gnu::always_inline]] inline void compress(uint32_t state[8], const unsigned char *blocks, size_t count) {
  uint32_t v[8];
  for (int i = 0; i < 8; ++i) v[i] = state[i];
  for (; count > 0; --count, blocks += 64) {
    alignas(16) uint32_t kw[64];  // message word plus round constant, per round
    Schedule schedule;
    schedule.load(blocks, kw);
    const uint32_t saved[8] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    rounds(v, schedule, kw, std::make_integer_sequence<int, 16>{});
    for (int i = 0; i < 8; ++i) v[i] += saved[i];
  }
  for (int i = 0; i < 8; ++i) state[i] = v[i];
}

#if TQ_SHA256_VECTOR_SCHEDULE
using BestSchedule = VectorSchedule;
#else
using BestSchedule = ScalarSchedule;
#endif

}  // namespace

void blocks_portable(uint32_t state[8], const unsigned char *blocks, size_t count) noexcept {
  compress<BestSchedule>(state, blocks, count);
}

}  // namespace tq::sha256_impl
