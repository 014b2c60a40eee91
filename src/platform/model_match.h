// Model lists compared without regard to letter case (the firmware-upgrade answers).
#pragma once

#include <strings.h>

#include <array>
#include <cstddef>
#include <string_view>

namespace tq {

inline bool same_model_nocase(std::string_view listed, const char *model) noexcept {
  return model != nullptr && listed.size() == std::char_traits<char>::length(model) &&
         strncasecmp(listed.data(), model, listed.size()) == 0;
}

// The first row whose `model` matches, letter case ignored; nullptr for none or no model code.
template <class Row, std::size_t N>
const Row *find_model_row_nocase(const std::array<Row, N> &rows, const char *model) noexcept {
  for (const Row &row : rows)
    if (same_model_nocase(row.model, model)) return &row;
  return nullptr;
}

}  // namespace tq
