#include <tq-utils.h>

#include <cerrno>
#include <cstdlib>

#include "awg/text.h"

namespace {

// One end of an H value: digits read by strtoul, 5 to 4294967295. Leaves `p` after the number.
bool read_end(const char *&p, uint32_t &out) noexcept {
  char *end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(p, &end, 10);
  if (end == p || errno == ERANGE || v < 5 || v > 0xFFFFFFFFUL) return false;
  out = static_cast<uint32_t>(v);
  p = end;
  return true;
}

}  // namespace

extern "C" int parse_amnezia_Hx(const char *text, uint32_t *low, uint32_t *high) noexcept {
  using tq::awg::skip_space;
  if (text == nullptr || low == nullptr || high == nullptr) return 1;
  // strtoul would wrap a negative number into range, so a minus sign may not start either end.
  const char *p = skip_space(text);
  if (*p == '-' || *p == '\0') return 1;
  uint32_t first = 0;
  if (!read_end(p, first)) return 1;
  p = skip_space(p);
  uint32_t second = first;
  if (*p != '\0') {
    if (*p != '-') return 1;
    p = skip_space(p + 1);
    if (*p == '-' || *p == '\0') return 1;
    if (!read_end(p, second)) return 1;
    if (*skip_space(p) != '\0' || first > second) return 1;
  }
  *low = first;
  *high = second;
  return 0;
}

extern "C" int overlap_closed(awg_hx_range a, awg_hx_range b) noexcept {
  return a.high >= b.low && b.high >= a.low ? 1 : 0;
}

extern "C" int validate_Hx_no_overlap(const awg_hx_range *h) noexcept {
  if (h == nullptr) return -1;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (overlap_closed(h[i], h[j])) return -1;
  return 0;
}
