// Values of the board that info shows, get names and the board service serves, as tables: a name
// and how to read it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "internal/program_interface.h"

namespace tq::service {

// One value of an answer.
struct Value {
  enum Kind { kAbsent, kText, kFlag, kNumber } kind = kAbsent;
  std::string text;  // the text form: "-", the text, yes/no or the number
  int64_t number = 0;

  static Value absent() { return {kAbsent, "-", 0}; }
  static Value of(const std::string &text) { return {kText, text, 0}; }
  static Value flag(bool on) { return {kFlag, on ? "yes" : "no", on}; }
  static Value count(int64_t n) { return {kNumber, std::to_string(n), n}; }
  bool present() const { return kind != kAbsent; }
};

struct NamedValue {
  const char *name;
  Value (*read)();
  bool slow = false;  // info asks it only on request
};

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
bool cable_named(std::string_view name, tq_internal_cable &which);

}  // namespace tq::service
