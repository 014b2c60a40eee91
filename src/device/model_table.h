// Per-model tables: every model decision of the device topics is a lookup in one of these.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tq {

// True when `model` (possibly NULL: no model code) is one of `models`, compared exactly.
template <std::size_t N>
constexpr bool model_in(const std::array<std::string_view, N> &models, const char *model) noexcept {
  if (model == nullptr) return false;
  for (const std::string_view m : models)
    if (m == model) return true;
  return false;
}

// The row whose `model` member equals `model`, or nullptr.
template <class Row, std::size_t N>
constexpr const Row *find_model_row(const std::array<Row, N> &rows, const char *model) noexcept {
  if (model == nullptr) return nullptr;
  for (const Row &row : rows)
    if (row.model == model) return &row;
  return nullptr;
}

}  // namespace tq
