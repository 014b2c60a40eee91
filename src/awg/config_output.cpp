#include <tq-utils.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "awg/stat_record.h"

namespace {

using namespace tq::awg;

// A value line is "<prefix><value>\n"; `slot` indexes number_keys for the first seven rows, sequence_keys after.
struct OutputRow {
  std::string_view prefix;
  std::size_t slot;
};
constexpr std::size_t number_rows = 7;
constexpr std::array<OutputRow, 12> awg_output_table = {{
    {"Jc = ", jc},
    {"Jmin = ", jmin},
    {"Jmax = ", jmax},
    {"S1 = ", s1},
    {"S2 = ", s2},
    {"S3 = ", s3},
    {"S4 = ", s4},
    {"I1 = ", 0},
    {"I2 = ", 1},
    {"I3 = ", 2},
    {"I4 = ", 3},
    {"I5 = ", 4},
}};

// Appends the concatenated parts as one line at `length`, or nothing: the buffer always ends in a whole line.
int awg_buf_append(char *buf, std::size_t size, std::size_t &length, std::initializer_list<std::string_view> parts) noexcept {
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

// Appends one value row when it is set; -1 when the line does not fit or is longer than a line may be.
int write_row(const awg_stat &st, const OutputRow &row, bool sequence, char *buf, std::size_t size,
              std::size_t &length) noexcept {
  int32_t flag = 0;
  std::string_view value;
  if (sequence) {
    const SequenceKey &key = sequence_keys[row.slot];
    flag = st.*key.flag;
    value = std::string_view(st.*key.text, strnlen(st.*key.text, AWG_IX_TEXT_SIZE));
  } else {
    const NumberKey &key = number_keys[row.slot];
    flag = st.*key.flag;
    value = std::string_view(st.*key.text, strnlen(st.*key.text, AWG_NUMBER_TEXT_SIZE));
  }
  if (flag != 1 || value.empty()) return 0;
  if (row.prefix.size() + value.size() + 1 > max_line_length) return -1;
  return awg_buf_append(buf, size, length, {row.prefix, value, "\n"});
}

int write_headers(const awg_stat &st, char *buf, std::size_t size, std::size_t &length) noexcept {
  if (validate_Hx_no_overlap(st.h) != 0) return 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const awg_hx_range h = st.h[i];
    if (st.*header_flags[i] != 1 || h.low == 0 || h.high == 0) continue;
    char line[32];
    const int n = h.low == h.high ? std::snprintf(line, sizeof line, "H%c = %u\n", static_cast<char>('1' + i), h.low)
                                  : std::snprintf(line, sizeof line, "H%c = %u-%u\n", static_cast<char>('1' + i),
                                                  h.low, h.high);
    if (awg_buf_append(buf, size, length, {std::string_view(line, static_cast<std::size_t>(n))}) != 0) return -1;
  }
  return 0;
}

}  // namespace

extern "C" int awg_stat_to_config_buffer(const awg_stat *st, char *buf, size_t size) noexcept {
  if (st == nullptr || buf == nullptr || size == 0) return -1;
  buf[0] = '\0';
  std::size_t length = 0;
  for (std::size_t i = 0; i < awg_output_table.size(); ++i) {
    if (i == number_rows && write_headers(*st, buf, size, length) != 0) return -1;
    if (write_row(*st, awg_output_table[i], i >= number_rows, buf, size, length) != 0) return -1;
  }
  return static_cast<int>(length);
}
