// Names that came from outside (command output, configuration, /proc) and go into a shell
// command line. Neither may start with '-': a program's option parser would read it as an option.
#pragma once

#include <string_view>

#include "sys/name_chars.h"

namespace tq {

// A plain device name: letters, digits, '_', '-', '.'; not empty, not starting with '-' or '.'.
// Nothing the shell or a program's option parser would read as more than one word.
constexpr bool is_plain_device_name(const char *name) noexcept {
  return name != nullptr && name[0] != '-' && name[0] != '.' && is_name_of(name, "_-.");
}

// A network interface name as the kernel keeps it: 1 to 15 bytes (IFNAMSIZ less the NUL) of
// letters, digits, '_', '-', '.', '@', ':'; not starting with '-'.
constexpr bool is_interface_name(const char *name) noexcept {
  if (name == nullptr || name[0] == '-') return false;
  const std::string_view text(name);
  return text.size() <= 15 && is_name_of(text, "_-.@:");
}

}  // namespace tq
