// The AmneziaWG keys, one row each, in the record's order, which is also the order they are written in.
#pragma once

#include <tq-utils.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "awg/text.h"

namespace tq::awg {

enum class KeyKind { number, header_range, tag_sequence };

struct Key {
  std::string_view name;
  KeyKind kind;
  int32_t awg_stat::*flag;
  char (awg_stat::*number)[AWG_NUMBER_TEXT_SIZE];  // number keys
  char (awg_stat::*sequence)[AWG_IX_TEXT_SIZE];    // sequence keys
  std::size_t range;                               // header keys: the index into awg_stat::h

  // The text member of a number or sequence key.
  char *text(awg_stat &st) const noexcept { return kind == KeyKind::number ? st.*number : st.*sequence; }
  std::size_t text_size() const noexcept { return kind == KeyKind::number ? AWG_NUMBER_TEXT_SIZE : AWG_IX_TEXT_SIZE; }
  std::string_view value(const awg_stat &st) const noexcept {
    const char *t = kind == KeyKind::number ? st.*number : st.*sequence;
    return std::string_view(t, strnlen(t, text_size()));
  }
};

constexpr Key number_key(std::string_view name, int32_t awg_stat::*flag,
                         char (awg_stat::*text)[AWG_NUMBER_TEXT_SIZE]) noexcept {
  return {name, KeyKind::number, flag, text, nullptr, 0};
}
constexpr Key range_key(std::string_view name, int32_t awg_stat::*flag, std::size_t range) noexcept {
  return {name, KeyKind::header_range, flag, nullptr, nullptr, range};
}
constexpr Key sequence_key(std::string_view name, int32_t awg_stat::*flag,
                           char (awg_stat::*text)[AWG_IX_TEXT_SIZE]) noexcept {
  return {name, KeyKind::tag_sequence, flag, nullptr, text, 0};
}

inline constexpr std::array<Key, 16> keys = {{
    number_key("Jc", &awg_stat::has_jc, &awg_stat::jc),
    number_key("Jmin", &awg_stat::has_jmin, &awg_stat::jmin),
    number_key("Jmax", &awg_stat::has_jmax, &awg_stat::jmax),
    number_key("S1", &awg_stat::has_s1, &awg_stat::s1),
    number_key("S2", &awg_stat::has_s2, &awg_stat::s2),
    number_key("S3", &awg_stat::has_s3, &awg_stat::s3),
    number_key("S4", &awg_stat::has_s4, &awg_stat::s4),
    range_key("H1", &awg_stat::has_h1, 0),
    range_key("H2", &awg_stat::has_h2, 1),
    range_key("H3", &awg_stat::has_h3, 2),
    range_key("H4", &awg_stat::has_h4, 3),
    sequence_key("I1", &awg_stat::has_i1, &awg_stat::i1),
    sequence_key("I2", &awg_stat::has_i2, &awg_stat::i2),
    sequence_key("I3", &awg_stat::has_i3, &awg_stat::i3),
    sequence_key("I4", &awg_stat::has_i4, &awg_stat::i4),
    sequence_key("I5", &awg_stat::has_i5, &awg_stat::i5),
}};

// Positions in `keys`, for the rules that name a key.
enum KeyIndex : std::size_t { jc, jmin, jmax, s1, s2, s3, s4, h1, h2, h3, h4, i1, i2, i3, i4, i5 };
static_assert(keys[jc].name == "Jc" && keys[s4].name == "S4" && keys[h1].name == "H1" && keys[h4].range == 3 &&
              keys[i1].name == "I1" && keys[i5].name == "I5" && i5 + 1 == keys.size());

// The row of a key name, in any letter case; null for a name that is not a key.
constexpr const Key *find_key(std::string_view name) noexcept {
  for (const Key &key : keys) {
    if (key.name.size() != name.size()) continue;
    std::size_t i = 0;
    while (i < name.size() && to_lower(key.name[i]) == to_lower(name[i])) ++i;
    if (i == name.size()) return &key;
  }
  return nullptr;
}

}  // namespace tq::awg
