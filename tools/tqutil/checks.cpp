// check, screen: the validators, for values a script is about to use.
#include <jansson.h>
#include <tq-utils.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.h"
#include "input.h"

namespace tqutil {

namespace {

// The library's validators disagree on what means valid: this one answers 1, the others below
// answer 0. These wrappers turn both into a plain bool.
bool valid_ip(const char *v) { return if_a_string_is_a_valid_ipv4_address(v) == 1; }
bool valid_mask(const char *v) { return is_subnet_mask(v) == 0; }
bool valid_allowip(const char *v) { return check_allowip(v) == 0; }
// The text is checked before it is converted, because strtoul would accept leading spaces, a sign
// or trailing characters.
bool valid_port(const char *v) {
  if (*v == '\0' || check_port_str(v) != 0) return false;
  errno = 0;
  const unsigned long port = std::strtoul(v, nullptr, 10);
  // Where unsigned long has 64 bits, 4294967376 converts without an error but would narrow to 80,
  // so the range is tested before the cast. With 32 bits strtoul reports the overflow through
  // errno, which is why it is cleared first.
  return errno == 0 && port <= 0xffffffffUL && check_port_whether_legal(static_cast<unsigned>(port)) == 0;
}

struct Check {
  std::string_view kind;
  bool (*valid)(const char *);
};

// "subnet" is not here because it judges two values together; cmd_check handles it before it
// searches this table.
constexpr Check kChecks[] = {{"ip", valid_ip}, {"mask", valid_mask}, {"allowip", valid_allowip}, {"port", valid_port}};

// "VALUE: valid" lines, or a JSON array of {"value", "valid"}; exit 1 when one is invalid.
int report(const std::vector<std::pair<std::string, bool>> &results) {
  // Stays true only while every result is valid, but the loop goes on after a bad one so that each
  // value gets its line.
  bool all = true;
  json_t *list = json_array();
  for (const auto &[value, ok] : results) {
    all = all && ok;
    if (!mode().json) std::printf("%s: %s\n", value.c_str(), ok ? "valid" : "invalid");
    json_array_append_new(list, to_json(Fields{{"value", Value::of(value)}, {"valid", Value::flag(ok)}}));
  }
  if (mode().json)
    print_json(list);
  else
    json_decref(list);
  return all ? kOk : kNo;
}

}  // namespace

int cmd_check(int argc, char **argv) {
  if (argc < 3) return usage_error("check", "needs a kind (ip, mask, subnet, allowip, port) and a VALUE");
  const std::string_view kind = argv[1];
  if (kind == "subnet") {
    if (argc != 4) return usage_error("check subnet", "needs SUBNET MASK");
    return report({{std::string(argv[2]) + "/" + argv[3], check_subnet_netmask(argv[2], argv[3]) == 0}});
  }
  for (const Check &c : kChecks) {
    if (c.kind != kind) continue;
    std::vector<std::pair<std::string, bool>> results;
    for (int i = 2; i < argc; ++i) results.emplace_back(argv[i], c.valid(argv[i]));
    return report(results);
  }
  return usage_error("check", "unknown kind");
}

// Exits 0 when nothing risky is found, 1 for a risky value or unreadable input, and 2 when the
// text is not JSON.
int cmd_screen(int argc, char **argv) {
  if (argc > 2) return usage_error("screen", "takes one FILE or -");
  std::string text;
  const char *path = argc == 2 ? argv[1] : "-";
  if (!read_input(path, text)) {
    complain("tqutil screen: cannot read %s: %s", path, std::strerror(errno));
    return kNo;
  }
  json_error_t error;
  // The length is passed explicitly, so parsing does not depend on a terminating zero, and a bare
  // string or number is accepted as a document.
  json_t *value = json_loadb(text.data(), text.size(), JSON_DECODE_ANY, &error);
  if (value == nullptr) {
    complain("tqutil screen: not JSON: line %d: %s", error.line, error.text);
    return kUsage;
  }
  const bool risky = is_rce_risk(value) == 1;
  json_decref(value);
  if (mode().json)
    print_json(to_json(Fields{{"risky", Value::flag(risky)}}));
  else
    std::printf("%s\n", risky ? "risky: a value holds shell metacharacters" : "clean");
  return risky ? kNo : kOk;
}

}  // namespace tqutil
