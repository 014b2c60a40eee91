// The one check for names made of ASCII letters, digits and a few punctuation marks; each kind
// of name is a thin wrapper that says which marks it allows. Explicit ranges, so no locale widens it.
#pragma once

#include <string_view>

namespace tq {

// Always inlined: names are checked byte by byte, and a call costs more than the test.
[[gnu::always_inline]] constexpr bool is_ascii_letter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[gnu::always_inline]] constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }
[[gnu::always_inline]] constexpr bool is_ascii_alnum(char c) noexcept {
  return is_ascii_letter(c) || is_ascii_digit(c);
}

// Whether `name` is not empty and each byte is a letter, a digit or one of `marks`.
constexpr bool is_name_of(std::string_view name, std::string_view marks) noexcept {
  if (name.empty()) return false;
  for (const char c : name) {
    if (is_ascii_alnum(c)) continue;
    // A loop of its own: find() would be a call per byte, and the marks are a handful.
    bool marked = false;
    for (const char mark : marks) marked |= mark == c;
    if (!marked) return false;
  }
  return true;
}

}  // namespace tq
