#include <arpa/inet.h>
#include <tq-utils.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Exactly four decimal numbers of 0 to 255 joined by single points, as one host-order value.
// No sign, blank or trailing text, and no more than three digits, so nothing can wrap into range.
bool read_dotted_quad(const char *text, uint32_t &value) {
  value = 0;
  const char *p = text;
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && *p++ != '.') return false;
    unsigned int number = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 4; ++p, ++digits) number = number * 10 + static_cast<unsigned>(*p - '0');
    if (digits == 0 || digits > 3 || number > 255) return false;
    value = value << 8 | number;
  }
  return *p == '\0';
}

// atoi's reading, but in a long so that an out-of-range piece cannot wrap into range.
long leading_number(const char *text) { return std::strtol(text, nullptr, 10); }

// The loose rules below read only a leading number of each field, so "10.0.0.0/8;reboot" would
// pass them; a handler that checks an entry and then puts it in a command line must get no text
// the shell would treat as more than a word. Blanks may stand around an entry, never inside one.
bool is_shell_inert(const char *text) {
  constexpr char kShellSpecial[] = "|&;<>()$`\\\"'*?[]#~{}!";
  bool in_entry = false;   // a non-blank seen since the last comma
  bool blank_run = false;  // blanks after it, not yet followed by anything
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != '\0'; ++p) {
    const unsigned char c = *p;
    if (c == ' ' || c == '\t') {
      blank_run = in_entry;
      continue;
    }
    if (c < 0x20 || c == 0x7f || std::strchr(kShellSpecial, c) != nullptr) return false;
    if (c == ',') {
      in_entry = blank_run = false;
      continue;
    }
    if (blank_run) return false;
    in_entry = true;
  }
  return true;
}

}  // namespace

extern "C" int if_a_string_is_a_valid_ipv4_address(const char *str) noexcept {
  if (str == nullptr) return 0;
  in_addr addr;
  return inet_pton(AF_INET, str, &addr) == 1 ? 1 : 0;
}

extern "C" int is_subnet_mask(const char *str) noexcept {
  if (str == nullptr) return -1;
  in_addr addr;
  if (inet_pton(AF_INET, str, &addr) != 1) return -1;
  const uint32_t m = ntohl(addr.s_addr);
  // Ones contiguous from the top bit: -m then has no bit where m has a zero.
  return ((0U - m) & ~m) == 0 ? 0 : -1;
}

extern "C" int check_subnet_netmask(const char *subnet, const char *mask) noexcept {
  if (subnet == nullptr || mask == nullptr) return -1;
  uint32_t s = 0;
  uint32_t m = 0;
  if (!read_dotted_quad(subnet, s) || !read_dotted_quad(mask, m)) return -1;
  return (s & ~m) == 0 ? 0 : -1;
}

extern "C" int str_check_ip_format(const char *str) noexcept {
  if (str == nullptr || std::strlen(str) > 16 || !is_shell_inert(str)) return 0;
  char copy[64] = {};
  std::strncpy(copy, str, sizeof copy - 1);
  char *pieces[10];
  if (split_string(copy, ".", pieces) != 4) return 0;
  for (int i = 0; i < 4; ++i) {
    const long value = leading_number(pieces[i]);
    if (value < 0 || value > 255) return 0;
  }
  return 1;
}

extern "C" int check_allowip(const char *str) noexcept {
  if (str == nullptr || !is_shell_inert(str)) return 1;
  if (std::strcmp(str, "0.0.0.0/0") == 0 || std::strcmp(str, "0.0.0.0/0,::/0") == 0) return 0;
  if (std::strchr(str, '/') == nullptr) return str_check_ip_format(str) == 1 ? 0 : 1;
  char address[32] = {};
  char prefix[8] = {};
  // Only the first entry counts; what follows its first seven prefix characters is not read.
  (void)std::sscanf(str, "%31[^/]/%7s", address, prefix);
  if (prefix[0] == '\0') return 1;
  const long length = leading_number(prefix);
  if (length < 0 || length > 32) return 1;
  return str_check_ip_format(address) == 1 ? 0 : 1;
}

extern "C" int check_port_str(const char *str) noexcept {
  if (str == nullptr) return 1;
  for (const char *p = str; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 1;
  }
  return 0;
}

extern "C" int check_port_whether_legal(unsigned int port) noexcept { return port > 65535 ? -1 : 0; }
