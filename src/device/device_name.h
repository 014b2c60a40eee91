// Names that came from outside (command output, configuration, /proc) and go into a shell
// command line. Neither may start with '-': a program's option parser would read it as an option.
#pragma once

#include <cstddef>

namespace tq {

namespace name_detail {

constexpr bool is_plain_char(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

}  // namespace name_detail

// A plain device name: letters, digits, '_', '-', '.'; not empty, not starting with '-' or '.'.
// Nothing the shell or a program's option parser would read as more than one word.
constexpr bool is_plain_device_name(const char *name) noexcept {
  if (name == nullptr || name[0] == '\0' || name[0] == '-' || name[0] == '.') return false;
  for (const char *p = name; *p != '\0'; ++p)
    if (!name_detail::is_plain_char(static_cast<unsigned char>(*p))) return false;
  return true;
}

// A network interface name as the kernel keeps it: 1 to 15 bytes (IFNAMSIZ less the NUL) of
// letters, digits, '_', '-', '.', '@', ':'; not starting with '-'.
constexpr bool is_interface_name(const char *name) noexcept {
  if (name == nullptr || name[0] == '\0' || name[0] == '-') return false;
  const char *p = name;
  for (; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!name_detail::is_plain_char(c) && c != '@' && c != ':') return false;
  }
  const std::size_t len = static_cast<std::size_t>(p - name);
  return len <= 15;
}

}  // namespace tq
