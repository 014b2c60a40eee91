// Deadlines on the monotonic clock, which setting the wall clock cannot move.
#pragma once

#include <time.h>

#include <climits>
#include <cstdint>

namespace tq {

inline int64_t monotonic_ms() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// What is left of the time until `deadline_ms`, as a poll timeout; 0 once it has passed.
inline int ms_until(int64_t deadline_ms) noexcept {
  const int64_t left = deadline_ms - monotonic_ms();
  if (left <= 0) return 0;
  return left < INT_MAX ? static_cast<int>(left) : INT_MAX;
}

}  // namespace tq
