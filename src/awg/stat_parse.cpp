#include <tq-utils.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "awg/ix_sequence.h"
#include "awg/keys.h"
#include "awg/setting_lines.h"

namespace {

using namespace tq::awg;

// strtoul's rules are kept on purpose: "+5" passes, and "-0" passes as 0 while other negatives wrap past the limit.
bool awg_parse_u16(const char *text, unsigned *value = nullptr) noexcept {
  if (*text == '\0') return false;
  char *end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (*end != '\0' || errno != 0 || v > 65535) return false;
  if (value != nullptr) *value = static_cast<unsigned>(v);
  return true;
}

// Helpers over the record, by position in `keys`; "present" means flag 1 and a non-empty text.
struct Record {
  awg_stat &st;

  char *text(std::size_t k) const noexcept { return keys[k].text(st); }
  bool given(std::size_t k) const noexcept { return st.*keys[k].flag == 1; }
  bool present(std::size_t k) const noexcept { return given(k) && text(k)[0] != '\0'; }
  void drop(std::size_t k) const noexcept {
    st.*keys[k].flag = 0;
    text(k)[0] = '\0';
  }
  // The stored number, or -1 when the text is not one.
  long number(std::size_t k) const noexcept {
    unsigned v = 0;
    return awg_parse_u16(text(k), &v) ? static_cast<long>(v) : -1;
  }
  void keep_within(std::size_t k, long low, long high) const noexcept {
    if (!given(k)) return;
    const long v = number(k);
    if (v < low || v > high) drop(k);
  }
  void drop_range(std::size_t k) const noexcept {
    st.*keys[k].flag = 0;
    st.h[keys[k].range] = awg_hx_range{0, 0};
  }
};

// `value` ends in a NUL.
void store_value(const Record &r, const Key &key, std::string_view value) noexcept {
  r.st.*key.flag = 1;
  switch (key.kind) {
    case KeyKind::number: {
      if (!awg_parse_u16(value.data())) return;
      const std::size_t n = value.size() < AWG_NUMBER_TEXT_SIZE - 1 ? value.size() : AWG_NUMBER_TEXT_SIZE - 1;
      char *dst = key.text(r.st);
      std::memcpy(dst, value.data(), n);
      dst[n] = '\0';
      return;
    }
    case KeyKind::header_range: {
      uint32_t low = 0, high = 0;
      if (parse_amnezia_Hx(value.data(), &low, &high) == 0) r.st.h[key.range] = awg_hx_range{low, high};
      return;
    }
    case KeyKind::tag_sequence:
      std::memcpy(key.text(r.st), value.data(), value.size() + 1);
      return;
  }
}

void validate(const Record &r, char *scratch) noexcept {
  // Number form.
  for (std::size_t k = jc; k <= s4; ++k)
    if (r.given(k) && r.number(k) < 0) r.drop(k);
  // Jmin needs a Jmax that is not smaller.
  if (r.present(jmin)) {
    if (!r.present(jmax)) {
      r.drop(jmin);
    } else if (r.number(jmin) > r.number(jmax)) {
      r.drop(jmin);
      r.drop(jmax);
    }
  }
  if (r.present(s1) && r.present(s2) && r.number(s1) + 56 == r.number(s2)) {
    r.drop(s1);
    r.drop(s2);
  }
  // Overlap among the stored ranges, given or not.
  if (validate_Hx_no_overlap(r.st.h) != 0)
    for (std::size_t k = h1; k <= h4; ++k) r.drop_range(k);
  for (std::size_t k = i1; k <= i5; ++k) {
    if (!r.given(k)) continue;
    if (normalize_IX_sequence(r.text(k), scratch, AWG_IX_TEXT_SIZE) == 0)
      std::memcpy(r.text(k), scratch, std::strlen(scratch) + 1);
    else
      r.drop(k);
  }
  // Each sequence needs all lower-numbered ones.
  bool chain = true;
  for (std::size_t k = i1; k <= i5; ++k) {
    if (!chain)
      r.drop(k);
    else if (!r.present(k))
      chain = false;
  }
  // Bounds.
  r.keep_within(jc, 1, 128);
  r.keep_within(jmin, 0, 1279);
  r.keep_within(jmax, 0, 1279);
  if (r.present(jmin)) {
    const bool keep = r.present(jmax) && r.number(jmin) < r.number(jmax);
    if (!keep) r.drop(jmin);
    if (!keep && r.present(jmax)) r.drop(jmax);
  }
  r.keep_within(s1, 0, 1132);
  r.keep_within(s2, 0, 1188);
  r.keep_within(s3, 0, 1216);
  r.keep_within(s4, 0, 32);
  for (std::size_t k = h1; k <= h4; ++k) {
    if (!r.given(k)) continue;
    const awg_hx_range h = r.st.h[keys[k].range];
    if (h.low < 5 || h.high > 2147483647U || h.low > h.high) r.drop_range(k);
  }
}

}  // namespace

extern "C" void awg_stat_init(awg_stat *st) noexcept {
  if (st == nullptr) return;
  std::memset(st, 0, sizeof *st);
  for (uint32_t i = 0; i < 4; ++i) st->h[i] = awg_hx_range{i + 1, i + 1};  // the plain protocol's types
}

extern "C" int awg_parse_validated_text(const char *text, awg_stat *st) noexcept {
  if (text == nullptr || st == nullptr) return -1;
  awg_stat_init(st);
  const Record r{*st};
  // One line buffer, reused as the normaliser's output once the lines are read.
  char line[AWG_IX_TEXT_SIZE];
  for_each_setting(text, line, [&r](const Key &key, std::string_view value) { store_value(r, key, value); });
  validate(r, line);
  return 0;
}
