#include <tq-utils.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "awg/keys.h"
#include "awg/setting_lines.h"

namespace {

using namespace tq::awg;

// Appends the concatenated parts as one line at `length`, or nothing: the buffer always ends in a whole line.
int awg_buf_append(char *buf, std::size_t size, std::size_t &length,
                   std::initializer_list<std::string_view> parts) noexcept {
  std::size_t n = 0;
  for (const std::string_view part : parts) n += part.size();
  if (n == 0) return 0;
  if (length + n >= size) return -1;
  for (const std::string_view part : parts) {
    std::memcpy(buf + length, part.data(), part.size());
    length += part.size();
  }
  buf[length] = '\0';
  return 0;
}

// Appends the line of a number or sequence key when it is set; -1 when it does not fit the buffer or is
// longer than the reader takes back.
int write_text(const awg_stat &st, const Key &key, char *buf, std::size_t size, std::size_t &length) noexcept {
  const std::string_view value = key.value(st);
  if (st.*key.flag != 1 || value.empty()) return 0;
  if (key.name.size() + 3 + value.size() + 1 > max_line_length) return -1;
  return awg_buf_append(buf, size, length, {key.name, " = ", value, "\n"});
}

int write_range(const awg_stat &st, const Key &key, char *buf, std::size_t size, std::size_t &length) noexcept {
  const awg_hx_range h = st.h[key.range];
  if (st.*key.flag != 1 || h.low == 0 || h.high == 0) return 0;
  char numbers[24];
  const int n = h.low == h.high ? std::snprintf(numbers, sizeof numbers, "%u", h.low)
                                : std::snprintf(numbers, sizeof numbers, "%u-%u", h.low, h.high);
  return awg_buf_append(buf, size, length,
                        {key.name, " = ", std::string_view(numbers, static_cast<std::size_t>(n)), "\n"});
}

}  // namespace

extern "C" int awg_stat_to_config_buffer(const awg_stat *st, char *buf, size_t size) noexcept {
  if (st == nullptr || buf == nullptr || size == 0) return -1;
  buf[0] = '\0';
  std::size_t length = 0;
  // Overlapping ranges are written as none at all.
  const bool ranges = validate_Hx_no_overlap(st->h) == 0;
  for (const Key &key : keys) {
    const bool range = key.kind == KeyKind::header_range;
    if (range && !ranges) continue;
    if ((range ? write_range : write_text)(*st, key, buf, size, length) != 0) return -1;
  }
  return static_cast<int>(length);
}
