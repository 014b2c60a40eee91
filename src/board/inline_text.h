// A short constant string held inside the object that names it. Tables built from these hold no
// pointers, so the loader relocates nothing in them and their pages stay shared between processes.
#pragma once

#include <cstddef>
#include <string_view>

namespace tq {

template <std::size_t Capacity>  // the longest text plus its NUL
struct InlineText {
  char text[Capacity] = {};

  constexpr InlineText() = default;
  template <std::size_t N>
  consteval InlineText(const char (&literal)[N]) {  // NOLINT: implicit, so tables read as literals
    static_assert(N <= Capacity, "text longer than its field");
    for (std::size_t i = 0; i < N; ++i) text[i] = literal[i];
  }

  constexpr const char *c_str() const noexcept { return text; }
  constexpr std::string_view view() const noexcept { return text; }
  constexpr bool empty() const noexcept { return text[0] == '\0'; }
  constexpr bool operator==(const InlineText &) const = default;
};

}  // namespace tq
