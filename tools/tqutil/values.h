// Values of the board that info shows and get names, as tables: a name and how to read it.
#pragma once

#include <span>

#include "output.h"

namespace tqutil {

struct NamedValue {
  const char *name;
  Value (*read)();
  bool slow = false;  // info asks it only on request
};

template <int (*Ask)()>
Value flag_of() {
  return Value::flag(Ask() != 0);
}

// Per-model answers: flash size, firmware addresses, features.
std::span<const NamedValue> platform_values();

}  // namespace tqutil
