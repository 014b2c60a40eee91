#include <tq-utils.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "awg/ix_sequence.h"
#include "awg/stat_record.h"
#include "awg/text.h"

namespace {

using namespace tq::awg;

enum class KeyKind { number, header_range, tag_sequence };

// `slot` selects the member within its kind: number_keys, the range h[slot] or sequence_keys.
struct KeyRow {
  std::string_view name;
  KeyKind kind;
  std::size_t slot;
};

constexpr std::array<KeyRow, 16> awg_key_table = {{
    {"Jc", KeyKind::number, jc},
    {"Jmin", KeyKind::number, jmin},
    {"Jmax", KeyKind::number, jmax},
    {"S1", KeyKind::number, s1},
    {"S2", KeyKind::number, s2},
    {"S3", KeyKind::number, s3},
    {"S4", KeyKind::number, s4},
    {"H1", KeyKind::header_range, 0},
    {"H2", KeyKind::header_range, 1},
    {"H3", KeyKind::header_range, 2},
    {"H4", KeyKind::header_range, 3},
    {"I1", KeyKind::tag_sequence, 0},
    {"I2", KeyKind::tag_sequence, 1},
    {"I3", KeyKind::tag_sequence, 2},
    {"I4", KeyKind::tag_sequence, 3},
    {"I5", KeyKind::tag_sequence, 4},
}};

bool equal_ignoring_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  return true;
}

const KeyRow *find_key(std::string_view name) noexcept {
  for (const KeyRow &row : awg_key_table)
    if (equal_ignoring_case(row.name, name)) return &row;
  return nullptr;
}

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

// Helpers over the record; "present" means flag 1 and a non-empty text.
struct Record {
  awg_stat &st;

  char *text(NumberIndex k) const noexcept { return st.*number_keys[k].text; }
  bool present(NumberIndex k) const noexcept { return st.*number_keys[k].flag == 1 && text(k)[0] != '\0'; }
  bool given(NumberIndex k) const noexcept { return st.*number_keys[k].flag == 1; }
  void drop(NumberIndex k) const noexcept {
    st.*number_keys[k].flag = 0;
    text(k)[0] = '\0';
  }
  // The stored number, or -1 when the text is not one.
  long number(NumberIndex k) const noexcept {
    unsigned v = 0;
    return awg_parse_u16(text(k), &v) ? static_cast<long>(v) : -1;
  }
  void keep_within(NumberIndex k, long low, long high) const noexcept {
    if (!given(k)) return;
    const long v = number(k);
    if (v < low || v > high) drop(k);
  }

  void drop_range(std::size_t i) const noexcept {
    st.*header_flags[i] = 0;
    st.h[i] = awg_hx_range{0, 0};
  }

  char *sequence(std::size_t i) const noexcept { return st.*sequence_keys[i].text; }
  bool sequence_present(std::size_t i) const noexcept {
    return st.*sequence_keys[i].flag == 1 && sequence(i)[0] != '\0';
  }
  void drop_sequence(std::size_t i) const noexcept {
    st.*sequence_keys[i].flag = 0;
    sequence(i)[0] = '\0';
  }
};

void store_value(const Record &r, const KeyRow &row, std::string_view value) noexcept {
  switch (row.kind) {
    case KeyKind::number: {
      r.st.*number_keys[row.slot].flag = 1;
      if (!awg_parse_u16(value.data())) return;
      const std::size_t n = value.size() < AWG_NUMBER_TEXT_SIZE - 1 ? value.size() : AWG_NUMBER_TEXT_SIZE - 1;
      char *dst = r.text(static_cast<NumberIndex>(row.slot));
      std::memcpy(dst, value.data(), n);
      dst[n] = '\0';
      return;
    }
    case KeyKind::header_range: {
      r.st.*header_flags[row.slot] = 1;
      uint32_t low = 0, high = 0;
      if (parse_amnezia_Hx(value.data(), &low, &high) == 0) r.st.h[row.slot] = awg_hx_range{low, high};
      return;
    }
    case KeyKind::tag_sequence:
      r.st.*sequence_keys[row.slot].flag = 1;
      std::memcpy(r.sequence(row.slot), value.data(), value.size());
      r.sequence(row.slot)[value.size()] = '\0';
      return;
  }
}

// Copies the line from `p` to `end` into `line` without carriage returns, keeping at most max_line_length
// characters; its length.
std::size_t copy_line(const char *p, const char *end, char *line) noexcept {
  std::size_t length = 0;
  while (p < end && length < max_line_length) {
    const char *cr = static_cast<const char *>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    const char *stop = cr != nullptr ? cr : end;
    std::size_t n = static_cast<std::size_t>(stop - p);
    if (n > max_line_length - length) n = max_line_length - length;
    std::memcpy(line + length, p, n);
    length += n;
    p += n;
    if (p == cr) ++p;
  }
  line[length] = '\0';
  return length;
}

// A number sign opens a comment at the line start or after a blank, tab, vertical tab or form feed.
std::size_t comment_start(const char *line, std::size_t length) noexcept {
  for (const char *p = line; (p = static_cast<const char *>(std::memchr(p, '#', length - (p - line)))) != nullptr;
       ++p) {
    if (p == line || p[-1] == ' ' || p[-1] == '\t' || p[-1] == '\v' || p[-1] == '\f')
      return static_cast<std::size_t>(p - line);
  }
  return length;
}

void read_setting(const Record &r, char *line, std::size_t length) noexcept {
  const std::string_view content = trim(std::string_view(line, comment_start(line, length)));
  if (content.empty() || content.front() == '[' || content.front() == '#') return;
  const std::size_t eq = content.find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view key = trim(content.substr(0, eq));
  if (key.empty()) return;
  const KeyRow *row = find_key(key);
  if (row == nullptr) return;
  const std::string_view value = trim(content.substr(eq + 1));
  line[value.data() - line + value.size()] = '\0';  // the value ends the content, so it may be cut in place
  store_value(r, *row, value);
}

void validate(const Record &r, char *scratch) noexcept {
  // Number form.
  for (std::size_t k = jc; k <= s4; ++k) {
    const auto key = static_cast<NumberIndex>(k);
    if (r.given(key) && r.number(key) < 0) r.drop(key);
  }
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
    for (std::size_t i = 0; i < 4; ++i) r.drop_range(i);
  for (std::size_t i = 0; i < sequence_keys.size(); ++i) {
    if (r.st.*sequence_keys[i].flag != 1) continue;
    if (normalize_IX_sequence(r.sequence(i), scratch, AWG_IX_TEXT_SIZE) == 0)
      std::memcpy(r.sequence(i), scratch, std::strlen(scratch) + 1);
    else
      r.drop_sequence(i);
  }
  // Each sequence needs all lower-numbered ones.
  bool chain = true;
  for (std::size_t i = 0; i < sequence_keys.size(); ++i) {
    if (!chain) r.drop_sequence(i);
    else if (!r.sequence_present(i)) chain = false;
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
  for (std::size_t i = 0; i < 4; ++i) {
    if (r.st.*header_flags[i] != 1) continue;
    const awg_hx_range h = r.st.h[i];
    if (h.low < 5 || h.high > 2147483647U || h.low > h.high) r.drop_range(i);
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
  for (const char *p = text;;) {
    const char *end = strchrnul(p, '\n');
    read_setting(r, line, copy_line(p, end, line));
    if (*end == '\0') break;
    p = end + 1;
  }
  validate(r, line);
  return 0;
}
