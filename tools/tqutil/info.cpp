// info and get: what the library knows about the board.
#include <jansson.h>
#include <sys/stat.h>
#include <tq-utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace tqutil {

using tq::service::find_value;
using tq::service::info_sections;
using tq::service::NamedValue;
using tq::service::Section;

namespace {

// Every board has its hardware nodes; a folder without them (examples/boards itself, a typo'd
// copy) would show a page of dashes that reads as a board with nothing on it.
bool is_board() {
  const char *root = std::getenv("TQ_UTILS_ROOT");
  const std::string nodes =
      std::string(root != nullptr && std::strcmp(root, "/") != 0 ? root : "") + "/proc/tq-hw-info";
  struct stat st;
  return stat(nodes.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The section's values, or on no board its members all absent.
Fields read_all(const Section &s, bool with_slow, bool board) {
  Fields fields;
  for (const NamedValue &v : s.values)
    if (with_slow || !v.slow) fields.push_back({v.name, board ? v.read() : Value::absent()});
  return fields;
}

}  // namespace

bool board_present(const char *command) {
  if (is_board()) return true;
  const char *root = std::getenv("TQ_UTILS_ROOT");
  complain("tqutil %s: %s is no board: it has no proc/tq-hw-info", command,
           root != nullptr && *root != '\0' ? root : "this system");
  return false;
}

void get_details() {
  std::printf(
      "  NAME is any name info shows; where two sections show a name, the bare name is the\n"
      "  first one's and SECTION.NAME picks (capabilities.temperature). password is shown\n"
      "  only when asked for by name.\n");
  for (const Section &s : info_sections()) {
    std::string line = std::string(s.name != nullptr ? s.name : "values") + ":";
    for (const NamedValue &v : s.values) {
      if (line.size() + std::strlen(v.name) > 92) {
        std::printf("  %s\n", line.c_str());
        line = "   ";
      }
      line = line + " " + v.name;
    }
    std::printf("  %s\n", line.c_str());
  }
}

int cmd_info(int argc, char **argv) {
  bool with_esim = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--esim") == 0)
      with_esim = true;
    else
      return usage_error("info", "takes --json and --esim only");
  }
  const bool board = board_present("info");
  // The first section is the board's own values; the others nest under their names.
  const std::span<const Section> sections = info_sections();
  std::vector<Fields> parts;
  for (const Section &s : sections) parts.push_back(read_all(s, with_esim, board));
  if (mode().json) {
    json_t *root = to_json(parts[0]);
    for (size_t i = 1; i < sections.size(); ++i) json_object_set_new(root, sections[i].name, to_json(parts[i]));
    const int printed = print_json(root);
    return board ? printed : kNo;
  }
  if (!board) return kNo;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].name != nullptr) std::printf("\n%s:\n", sections[i].name);
    print_fields(parts[i], 20);
  }
  return kOk;
}

int cmd_get(int argc, char **argv) {
  if (argc != 2) return usage_error("get", "needs one NAME");
  Value value;
  if (std::strcmp(argv[1], "password") == 0) {  // shown only when asked for by name
    char *password = get_device_unique_password();
    if (password != nullptr) value = Value::of(password);
    std::free(password);
  } else {
    const NamedValue *named = find_value(argv[1]);
    if (named == nullptr) return usage_error("get", ("no such NAME: " + std::string(argv[1])).c_str());
    value = named->read();
  }
  if (!value.present()) complain("tqutil get: %s: no value on this board", argv[1]);
  if (mode().json) {
    const int printed = print_json(to_json(Fields{{argv[1], value}}));
    return value.present() ? printed : kNo;
  }
  if (!value.present()) return kNo;
  std::printf("%s\n", value.text.c_str());
  return kOk;
}

int cmd_err(int argc, char **argv) {
  if (argc != 2) return usage_error("err", "needs one CODE");
  char *end = nullptr;
  const long code = std::strtol(argv[1], &end, 10);
  if (*argv[1] == '\0' || *end != '\0') return usage_error("err", "CODE must be a number");
  const char *msg = code >= 0 && code <= 305 ? gen_err_msg(static_cast<int>(code)) : nullptr;
  if (msg == nullptr) {
    complain("tqutil err: no message for code %s", argv[1]);
    return no_answer({{"code", Value::count(code)}, {"message", Value::absent()}}, kNo);
  }
  if (mode().json) return print_json(to_json(Fields{{"code", Value::count(code)}, {"message", Value::of(msg)}}));
  // The table keeps its texts byte for byte (105 has two blanks); a reader gets them single.
  std::string line;
  for (const char *c = msg; *c != '\0'; ++c)
    if (*c != ' ' || line.empty() || line.back() != ' ') line += *c;
  std::printf("%s\n", line.c_str());
  return kOk;
}

}  // namespace tqutil
