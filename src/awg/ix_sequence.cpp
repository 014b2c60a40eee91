/*
 * Reads text made of bracketed tags and either rewrites it in one normal form or turns it into an
 * array of tokens. Both jobs loop over the same scanner, which takes one tag per call and moves a
 * cursor along the text. Hex digits are not copied while scanning: a tag refers to them in the
 * source text, which must stay unchanged until the tag has been used.
 */
#include "awg/ix_sequence.h"

#include <tq-utils.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "awg/text.h"
#include "sys/name_chars.h"

namespace tq::awg {
namespace {

constexpr std::size_t max_name_length = 7;
constexpr std::size_t max_length_digits = 15;
constexpr int max_length = 4096;

constexpr bool is_hex_digit(char c) noexcept {
  return tq::is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An even count makes whole bytes, and the three-character minimum then leaves at least one: 0xAb
// passes, while 0x and 0xAb1 fail. The tag is written only after the checks.
bool read_hex_argument(std::string_view arg, Tag &tag) noexcept {
  if (arg.size() < 3 || arg[0] != '0' || (arg[1] != 'x' && arg[1] != 'X')) return false;
  const std::string_view digits = arg.substr(2);
  if (digits.size() % 2 != 0 || digits.size() > AWG_IX_HEX_DIGITS) return false;
  for (const char c : digits)
    if (!is_hex_digit(c)) return false;
  tag.type = tag_b;
  tag.hex = digits;
  return true;
}

// Leading zeros count toward the digit limit but not the value, so 0016 reads as 16; 0, 4097 and a
// sign are refused.
bool read_length_argument(std::string_view arg, TagType type, Tag &tag) noexcept {
  if (arg.empty() || arg.size() > max_length_digits) return false;
  long long value = 0;  // 15 digits cannot overflow it
  for (const char c : arg) {
    if (!tq::is_ascii_digit(c)) return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > max_length) return false;
  tag.type = type;
  tag.number = static_cast<int>(value);
  return true;
}

}  // namespace

// The cursor stays where it was on an invalid tag. A kind without an argument leaves hex and
// number from the previous tag in place, so callers must look at type before using either.
TagScan next_tag(const char *&p, Tag &tag) noexcept {
  const char *open = skip_space(p);
  if (*open == '\0') {
    p = open;
    return TagScan::end;
  }
  if (*open != '<') return TagScan::invalid;
  const char *close = std::strchr(open + 1, '>');
  if (close == nullptr) return TagScan::invalid;
  const std::string_view content = trim(std::string_view(open + 1, static_cast<std::size_t>(close - open - 1)));
  if (content.empty() || !tq::is_ascii_letter(content[0])) return TagScan::invalid;

  // The name runs over letters and digits, so r16 is one unknown name rather than r with the
  // argument 16; white space has to separate them.
  std::size_t name_length = 1;
  while (name_length < content.size() && tq::is_ascii_alnum(content[name_length])) ++name_length;
  if (name_length > max_name_length) return TagScan::invalid;
  char name[max_name_length + 1] = {};
  for (std::size_t i = 0; i < name_length; ++i) name[i] = to_lower(content[i]);
  const std::string_view lower(name, name_length);

  bool ok = false;
  if (name_length == content.size()) {
    if (lower == "c" || lower == "t") {
      tag.type = lower == "c" ? tag_c : tag_t;
      ok = true;
    }
  } else {
    // The content is trimmed, so the argument already ends at its last non-white character.
    const std::string_view arg = trim(content.substr(name_length));
    if (lower == "b")
      ok = read_hex_argument(arg, tag);
    else if (lower == "r")
      ok = read_length_argument(arg, tag_r, tag);
    else if (lower == "rc")
      ok = read_length_argument(arg, tag_rc, tag);
    else if (lower == "rd")
      ok = read_length_argument(arg, tag_rd, tag);
  }
  if (!ok) return TagScan::invalid;
  p = close + 1;
  return TagScan::tag;
}

}  // namespace tq::awg

namespace {

using tq::awg::Tag;
using tq::awg::TagScan;

// Writes the normal form of `tag` at `out` when it fits with its NUL into `room`; its length, or 0.
std::size_t write_normal_tag(const Tag &tag, char *out, std::size_t room) noexcept {
  // Indexed by TagType, so the order has to follow the enum's values.
  static constexpr const char *names[] = {"c", "t", "b", "r", "rc", "rd"};
  char number[8];
  std::string_view argument;
  if (tag.type == tq::awg::tag_b) {
    argument = tag.hex;
  } else if (tag.type >= tq::awg::tag_r) {
    const auto res = std::to_chars(number, number + sizeof number, tag.number);
    argument = std::string_view(number, static_cast<std::size_t>(res.ptr - number));
  }
  const std::string_view name = names[tag.type];
  const std::string_view lead = tag.type == tq::awg::tag_b ? " 0x" : argument.empty() ? "" : " ";
  // For r with 16 this is 1 + 1 + 1 + 2 + 1 = 6, and room must be at least 7 to hold the NUL too.
  const std::size_t length = 1 + name.size() + lead.size() + argument.size() + 1;
  if (length + 1 > room) return 0;
  char *w = out;
  *w++ = '<';
  w = std::copy(name.begin(), name.end(), w);
  w = std::copy(lead.begin(), lead.end(), w);
  if (tag.type == tq::awg::tag_b) {
    for (const char c : argument) *w++ = tq::awg::to_lower(c);
  } else {
    w = std::copy(argument.begin(), argument.end(), w);
  }
  *w++ = '>';
  *w = '\0';
  return length;
}

}  // namespace

// The output must not share memory with text, since its first byte is cleared before reading
// starts. On failure it may hold the tags written so far, so use it only when 0 is returned.
int normalize_IX_sequence(const char *text, char *out, std::size_t size) noexcept {
  if (out == nullptr || size == 0 || text == nullptr) return -1;
  out[0] = '\0';
  std::size_t used = 0;
  std::size_t tags = 0;
  const char *p = text;
  Tag tag;
  for (;;) {
    const TagScan scan = tq::awg::next_tag(p, tag);
    if (scan == TagScan::end) break;
    if (scan == TagScan::invalid || tags == tq::awg::max_sequence_tags) return -1;
    const std::size_t written = write_normal_tag(tag, out + used, size - used);
    if (written == 0) return -1;
    used += written;
    ++tags;
  }
  return tags == 0 ? -1 : 0;
}

// The count is set only on success, while tokens may be partly filled on failure. Capacity is
// tested after a tag is found, so exactly that many tags still pass.
extern "C" int validate_IX_sequence(const char *text, awg_ix_token *tokens, size_t *count, size_t capacity) noexcept {
  if (text == nullptr || *text == '\0' || tokens == nullptr || count == nullptr) return 1;
  std::size_t n = 0;
  const char *p = text;
  Tag tag;
  for (;;) {
    const TagScan scan = tq::awg::next_tag(p, tag);
    if (scan == TagScan::end) break;
    if (scan == TagScan::invalid || n == capacity) return 1;
    awg_ix_token &token = tokens[n++];
    token.type = tag.type;
    token.byte_count = 0;
    token.number = 0;
    if (tag.type == tq::awg::tag_b) {
      for (std::size_t i = 0; i < tag.hex.size(); ++i) token.hex[i] = tq::awg::to_lower(tag.hex[i]);
      token.hex[tag.hex.size()] = '\0';
      // Two digits make a byte: 0x0A1b is stored as 0a1b with a count of 2.
      token.byte_count = static_cast<uint32_t>(tag.hex.size() / 2);
    } else if (tag.type >= tq::awg::tag_r) {
      token.number = tag.number;
    }
  }
  *count = n;
  return 0;
}
