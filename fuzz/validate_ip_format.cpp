/*
 * Feeds arbitrary text to str_check_ip_format and aborts unless it answers 0 or 1, accepts what
 * inet_pton takes as IPv4 and refuses texts longer than 16 characters.
 */
#include <arpa/inet.h>
#include <tq-utils.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const char *s = text.c_str();
  const int result = str_check_ip_format(s);
  if (result != 0 && result != 1) std::abort();
  // The loose rule accepts everything the strict parser does.
  in_addr addr;
  if (inet_pton(AF_INET, s, &addr) == 1 && result != 1) std::abort();
  if (std::strlen(s) > 16 && result != 0) std::abort();
  return 0;
}
