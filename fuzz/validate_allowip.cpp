#include <tq-utils.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const char *s = text.c_str();
  const int result = check_allowip(s);
  if (result != 0 && result != 1) std::abort();
  // Without a slash the entry is a plain address and must agree with the format check.
  if (std::strchr(s, '/') == nullptr && (result == 0) != (str_check_ip_format(s) == 1)) std::abort();
  return 0;
}
