// Names that came from outside (command output, configuration) and go into a shell command line.
#pragma once

namespace tq {

// A plain device name: letters, digits, '_', '-', '.'; not empty, not starting with '-' or '.'.
// Nothing the shell or a program's option parser would read as more than one word.
constexpr bool is_plain_device_name(const char *name) noexcept {
  if (name == nullptr || name[0] == '\0' || name[0] == '-' || name[0] == '.') return false;
  for (const char *p = name; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace tq
