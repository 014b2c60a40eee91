// What the string helpers share with the rest of the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tq {

// Fills `buf` from the kernel's random source; false when the source cannot be read.
bool fill_random(void *buf, size_t len) noexcept;

// A uniform draw from [0, bound) (bound > 0) into `value`; false when the source fails.
bool random_below(uint32_t bound, uint32_t &value) noexcept;

}  // namespace tq
