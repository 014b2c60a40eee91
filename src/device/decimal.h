// Decimal text from nodes, overrides and arguments, read the way atoi reads it but without its
// undefined result on overflow.
#pragma once

#include <climits>
#include <cstdlib>

namespace tq {

inline int decimal_value(const char *text) noexcept {
  if (text == nullptr) return 0;
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace tq
