// Character classes and trimming shared by the H, I and line readers.
#pragma once

#include <string_view>

namespace tq::awg {

// Blank, tab, line feed, vertical tab, form feed, carriage return; explicit so the locale cannot widen it.
constexpr bool is_space(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr char to_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr const char *skip_space(const char *p) noexcept {
  while (is_space(*p)) ++p;
  return p;
}

constexpr std::string_view trim(std::string_view s) noexcept {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace tq::awg
