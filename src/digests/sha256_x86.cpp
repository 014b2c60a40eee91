// SHA-256 with the x86 SHA extensions. Only these functions are compiled for them (target
// attributes), so the library itself needs no machine flags and runs on any x86-64.
#include "digests/sha256_blocks.h"

#if TQ_SHA256_X86_64
#include <cpuid.h>
#include <immintrin.h>

#include <utility>

namespace tq::sha256_impl {
namespace {

#define TQ_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// One group of four rounds. The message words of groups i+1 and i+3 are advanced here, which
// interleaves the schedule with the rounds as the instructions are meant to be used.
template <int I>
TQ_SHA_TARGET inline void four_rounds(__m128i &abef, __m128i &cdgh, __m128i (&m)[4], const unsigned char *block) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  if constexpr (I < 4) {
    m[I] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * I)), byte_swap);
  }
  __m128i msg = _mm_add_epi32(m[I % 4], _mm_loadu_si128(reinterpret_cast<const __m128i *>(&kRoundConstants[4 * I])));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
  if constexpr (I >= 3 && I < 15) {
    m[(I + 1) % 4] = _mm_add_epi32(m[(I + 1) % 4], _mm_alignr_epi8(m[I % 4], m[(I + 3) % 4], 4));
    m[(I + 1) % 4] = _mm_sha256msg2_epu32(m[(I + 1) % 4], m[I % 4]);
  }
  msg = _mm_shuffle_epi32(msg, 0x0e);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, msg);
  if constexpr (I >= 1 && I < 13) m[(I + 3) % 4] = _mm_sha256msg1_epu32(m[(I + 3) % 4], m[I % 4]);
}

template <int... I>
TQ_SHA_TARGET inline void all_rounds(__m128i &abef, __m128i &cdgh, const unsigned char *block,
                                     std::integer_sequence<int, I...>) {
  __m128i m[4];
  (four_rounds<I>(abef, cdgh, m, block), ...);
}

TQ_SHA_TARGET void blocks_shani(uint32_t state[8], const unsigned char *blocks, size_t count) noexcept {
  // The instructions keep the state as the word pairs ABEF and CDGH.
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xb1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1b);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);

  for (; count > 0; --count, blocks += 64) {
    const __m128i abef_saved = abef;
    const __m128i cdgh_saved = cdgh;
    all_rounds(abef, cdgh, blocks, std::make_integer_sequence<int, 16>{});
    abef = _mm_add_epi32(abef, abef_saved);
    cdgh = _mm_add_epi32(cdgh, cdgh_saved);
  }

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
  dcba = _mm_blend_epi16(feba, dchg, 0xf0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(state), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(state + 4), hgfe);
}

// SHA plus the SSSE3 and SSE4.1 forms the rounds use.
bool cpu_has_sha() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool ssse3 = ecx & bit_SSSE3, sse41 = ecx & bit_SSE4_1;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return ssse3 && sse41 && (ebx & bit_SHA);
}

}  // namespace

BlockFn accelerated_blocks() noexcept { return cpu_has_sha() ? blocks_shani : nullptr; }

}  // namespace tq::sha256_impl

#endif
