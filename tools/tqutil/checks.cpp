// check, screen: the validators, for values a script is about to use.
#include <jansson.h>
#include <tq-utils.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.h"
#include "input.h"

namespace tqutil {

namespace {

// The library's validators differ in what they return for yes: 1 here, 0 from the others. These
// wrappers turn that into a plain bool for the table.
bool valid_ip(const char *v) { return if_a_string_is_a_valid_ipv4_address(v) == 1; }
bool valid_mask(const char *v) { return is_subnet_mask(v) == 0; }
bool valid_allowip(const char *v) { return check_allowip(v) == 0; }
bool valid_port(const char *v) {
  if (*v == '\0' || check_port_str(v) != 0) return false;
  errno = 0;
  const unsigned long port = std::strtoul(v, nullptr, 10);
  // Where unsigned long has 64 bits, the range test must come before the cast: 4294967376 would
  // otherwise wrap to port 80. errno catches numbers too large even for unsigned long.
  return errno == 0 && port <= 0xffffffffUL && check_port_whether_legal(static_cast<unsigned>(port)) == 0;
}

struct Check {
  std::string_view kind;
  bool (*valid)(const char *);
};

// "subnet" is not in the table because it takes two arguments for one verdict; cmd_check() handles
// it beforehand.
constexpr Check kChecks[] = {{"ip", valid_ip}, {"mask", valid_mask}, {"allowip", valid_allowip}, {"port", valid_port}};

// "VALUE: valid" lines, or {"valid": all, "values": [{"value", "valid"}...]}; exit 1 when one is invalid.
int report(const std::vector<std::pair<std::string, bool>> &results) {
  // Starts as true, so an empty list would pass; cmd_check() requires at least one value.
  bool all = true;
  json_t *list = json_array();
  for (const auto &[value, ok] : results) {
    all = all && ok;
    if (!mode().json) std::printf("%s: %s\n", value.c_str(), ok ? "valid" : "invalid");
    json_array_append_new(list, to_json(Fields{{"value", Value::of(value)}, {"valid", Value::flag(ok)}}));
  }
  if (!mode().json) {
    json_decref(list);
    return all ? kOk : kNo;
  }
  json_t *root = to_json(Fields{{"valid", Value::flag(all)}});
  // Hands the list's reference to root, so it is not released here as it is in the text branch.
  json_object_set_new(root, "values", list);
  const int printed = print_json(root);
  // An invalid value decides the exit code; the result of printing counts only when all are valid.
  return all ? printed : kNo;
}

struct Screening {
  std::string path;  // the first risky value, as jq names it: .params.ip, .list[1], .["a b"]; "" when none
  std::string text;
  std::vector<std::string> unscreened;  // the exempt members the screening does not look into
};

std::string member_path(const std::string &parent, const char *key) {
  // A plain key is appended with a dot: "ip" under ".params" gives ".params.ip". Others are quoted
  // as JSON, so "a b" at the top gives .["a b"]. An empty key is not plain either.
  bool plain = (std::isalpha(static_cast<unsigned char>(key[0])) != 0 || key[0] == '_');
  for (const char *c = key; plain && *c != '\0'; ++c)
    plain = std::isalnum(static_cast<unsigned char>(*c)) != 0 || *c == '_';
  if (plain) return parent + "." + key;
  json_t *quoted = json_string(key);
  // json_string() returns null for a key it cannot take, such as invalid UTF-8; the path then
  // shows "?" in its place.
  char *text = quoted != nullptr ? json_dumps(quoted, JSON_ENCODE_ANY) : nullptr;
  std::string path = parent + ".[" + (text != nullptr ? text : "\"?\"") + "]";
  std::free(text);
  json_decref(quoted);
  return path;
}

// The screening's walk, in its order, over the whole document: the first risky string and every
// exempt member. A stack, not recursion, as a request may nest deeply.
Screening screen_walk(json_t *root) {
  Screening found;
  std::vector<std::pair<json_t *, std::string>> todo{{root, ""}};
  while (!todo.empty()) {
    // Moved out before pop_back(), which destroys the element.
    auto [value, path] = std::move(todo.back());
    todo.pop_back();
    if (json_is_string(value)) {
      // An empty path means nothing found yet, which is why a risky string that is the whole
      // document gets "." instead. The walk continues after a hit, to collect the remaining exempt
      // members.
      if (found.path.empty() && str_check_shell_injecting(json_string_value(value)) == 1) {
        found.path = path.empty() ? "." : path;
        found.text = json_string_value(value);
      }
    } else if (json_is_object(value)) {
      std::vector<std::pair<json_t *, std::string>> members;
      const char *key;
      json_t *member;
      json_object_foreach(value, key, member) {
        if (skip_field(key) == 0)
          members.emplace_back(member, member_path(path, key));
        else
          found.unscreened.push_back(member_path(path, key));
      }
      // Pushed in reverse, because the stack hands out the last one first: members a, b go on as
      // b, a and are visited as a, b.
      todo.insert(todo.end(), std::make_move_iterator(members.rbegin()), std::make_move_iterator(members.rend()));
    } else if (json_is_array(value)) {
      // Counts down for the same reason: three elements are pushed as [2], [1], [0]. Testing
      // before the decrement keeps the unsigned index from wrapping, also for an empty array.
      for (size_t i = json_array_size(value); i-- > 0;)
        todo.emplace_back(json_array_get(value, i), path + "[" + std::to_string(i) + "]");
    }
  }
  return found;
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

int cmd_screen(int argc, char **argv) {
  if (argc > 2) return usage_error("screen", "takes one FILE or -");
  const Fields no_verdict = absent_fields({"risky", "path", "value", "unscreened"});
  std::string text;
  const char *path = argc == 2 ? argv[1] : "-";
  if (!read_input(path, text)) {
    complain("tqutil screen: cannot read %s: %s", path, std::strerror(errno));
    return no_answer(no_verdict, kUsage);
  }
  json_error_t error;
  // JSON_DECODE_ANY also admits a bare string or number as the document, not just an object or
  // array.
  json_t *value = json_loadb(text.data(), text.size(), JSON_DECODE_ANY, &error);
  if (value == nullptr) {
    complain("tqutil screen: not JSON: line %d: %s", error.line, error.text);
    return no_answer(no_verdict, kUsage);
  }
  // The library's verdict; the walk only points at the value behind it and at what it passed over.
  const bool risky = is_rce_risk(value) == 1;
  const Screening found = screen_walk(value);
  // Released only after the walk, whose stack borrows pointers into the document; found holds
  // copies of its strings.
  json_decref(value);
  if (mode().json) {
    json_t *answer = to_json(Fields{{"risky", Value::flag(risky)},
                                    {"path", risky ? Value::of(found.path) : Value::absent()},
                                    {"value", risky ? Value::of(found.text) : Value::absent()}});
    json_t *unscreened = json_array();
    for (const std::string &member : found.unscreened) json_array_append_new(unscreened, json_string(member.c_str()));
    json_object_set_new(answer, "unscreened", unscreened);
    const int printed = print_json(answer);
    // Risky wins over the outcome of printing, so a script sees kNo for it in both output modes.
    return risky ? kNo : printed;
  }
  if (risky)
    std::printf("risky: %s holds shell metacharacters\n", found.path.c_str());
  else
    std::printf("clean\n");
  return risky ? kNo : kOk;
}

}  // namespace tqutil
