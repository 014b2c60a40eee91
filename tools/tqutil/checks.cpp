// check, screen: the validators, for values a script is about to use.
#include <jansson.h>
#include <tq-utils.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "commands.h"
#include "input.h"

namespace tqutil {

namespace {

bool valid_ip(const char *v) { return if_a_string_is_a_valid_ipv4_address(v) == 1; }
bool valid_mask(const char *v) { return is_subnet_mask(v) == 0; }
bool valid_allowip(const char *v) { return check_allowip(v) == 0; }
bool valid_port(const char *v) {
  if (*v == '\0' || check_port_str(v) != 0) return false;
  errno = 0;
  const unsigned long port = std::strtoul(v, nullptr, 10);
  return errno == 0 && port <= 0xffffffffUL && check_port_whether_legal(static_cast<unsigned>(port)) == 0;
}

struct Check {
  std::string_view kind;
  bool (*valid)(const char *);
};

constexpr Check kChecks[] = {
    {"ip", valid_ip}, {"mask", valid_mask}, {"allowip", valid_allowip}, {"port", valid_port}};

}  // namespace

int cmd_check(int argc, char **argv) {
  if (argc < 3) return usage_error("check", "needs a kind (ip, mask, subnet, allowip, port) and a VALUE");
  const std::string_view kind = argv[1];
  if (kind == "subnet") {
    if (argc != 4) return usage_error("check subnet", "needs SUBNET MASK");
    const bool ok = check_subnet_netmask(argv[2], argv[3]) == 0;
    std::printf("%s/%s: %s\n", argv[2], argv[3], ok ? "valid" : "invalid");
    return ok ? kOk : kNo;
  }
  for (const Check &c : kChecks) {
    if (c.kind != kind) continue;
    int status = kOk;
    for (int i = 2; i < argc; ++i) {
      const bool ok = c.valid(argv[i]);
      std::printf("%s: %s\n", argv[i], ok ? "valid" : "invalid");
      if (!ok) status = kNo;
    }
    return status;
  }
  return usage_error("check", "unknown kind");
}

int cmd_screen(int argc, char **argv) {
  if (argc > 2) return usage_error("screen", "takes one FILE or -");
  std::string text;
  const char *path = argc == 2 ? argv[1] : "-";
  if (!read_input(path, text)) {
    std::fprintf(stderr, "tqutil screen: cannot read %s: %s\n", path, std::strerror(errno));
    return kNo;
  }
  json_error_t error;
  json_t *value = json_loadb(text.data(), text.size(), JSON_DECODE_ANY, &error);
  if (value == nullptr) {
    std::fprintf(stderr, "tqutil screen: not JSON: line %d: %s\n", error.line, error.text);
    return kUsage;
  }
  const bool risky = is_rce_risk(value) == 1;
  json_decref(value);
  std::printf("%s\n", risky ? "risky: a value holds shell metacharacters" : "clean");
  return risky ? kNo : kOk;
}

}  // namespace tqutil
