// Values of the board that info shows and get names, as tables: a name and how to read it.
#pragma once

#include <span>
#include <string_view>

#include "output.h"
#include "platform/cable.h"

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

// What info shows, in order: the board's own values (unnamed), capabilities, platform.
struct Section {
  const char *name;  // nullptr: the first block, unnamed
  std::span<const NamedValue> values;
};
std::span<const Section> info_sections();

// A value as get names it ("capabilities.usb", or a bare name: the first section's); nullptr when
// info shows no such name.
const NamedValue *find_value(std::string_view name);

// The cables that cable and the bus's cable method name: wan, secondwan, usbwan; false for another.
bool cable_named(std::string_view name, tq::WanCable &which);

}  // namespace tqutil
