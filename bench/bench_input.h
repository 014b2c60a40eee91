// Inputs the benchmarks share: the same bytes in every run, so figures compare across builds.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace tqbench {

inline std::vector<unsigned char> random_bytes(size_t n) {
  std::vector<unsigned char> data(n);
  std::mt19937 rng(1);
  for (auto &b : data) b = static_cast<unsigned char>(rng());
  return data;
}

}  // namespace tqbench
