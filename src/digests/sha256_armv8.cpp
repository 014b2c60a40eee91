// SHA-256 with the ARMv8 SHA-2 instructions, for aarch64 builds whose target CPU has them.
#include "digests/sha256_blocks.h"

#if TQ_SHA256_ARMV8_SHA2
#include <arm_neon.h>

namespace tq::sha256_impl {
namespace {

void blocks_armv8(uint32_t state[8], const unsigned char *blocks, size_t count) noexcept {
  uint32x4_t abcd = vld1q_u32(state);
  uint32x4_t efgh = vld1q_u32(state + 4);
  for (; count > 0; --count, blocks += 64) {
    const uint32x4_t abcd_saved = abcd;
    const uint32x4_t efgh_saved = efgh;
    uint32x4_t m[4];
    for (int i = 0; i < 4; ++i) m[i] = vreinterpretq_u32_u8(vrev32q_u8(vld1q_u8(blocks + 16 * i)));
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
      const uint32x4_t wk = vaddq_u32(m[i % 4], vld1q_u32(&kRoundConstants[4 * i]));
      // The words of four groups ahead replace the ones just used.
      if (i < 12) m[i % 4] = vsha256su1q_u32(vsha256su0q_u32(m[i % 4], m[(i + 1) % 4]), m[(i + 2) % 4], m[(i + 3) % 4]);
      const uint32x4_t abcd_before = abcd;
      abcd = vsha256hq_u32(abcd, efgh, wk);
      efgh = vsha256h2q_u32(efgh, abcd_before, wk);
    }
    abcd = vaddq_u32(abcd, abcd_saved);
    efgh = vaddq_u32(efgh, efgh_saved);
  }
  vst1q_u32(state, abcd);
  vst1q_u32(state + 4, efgh);
}

}  // namespace

BlockFn accelerated_blocks() noexcept { return blocks_armv8; }

}  // namespace tq::sha256_impl

#endif
