// config get: one option of the board's configuration, as the library's readers see it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands.h"
#include "internal/program_interface.h"

namespace tqutil {

namespace {

// CONFIG.SECTION.OPTION, the section by name or as @type[n]; false for another shape.
bool split_key(std::string_view key, std::string (&parts)[3]) {
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = i < 2 ? key.find('.') : std::string_view::npos;
    if (i < 2 && dot == std::string_view::npos) return false;
    parts[i] = key.substr(0, dot);
    if (parts[i].empty()) return false;
    key.remove_prefix(i < 2 ? dot + 1 : key.size());
  }
  return parts[2].find('.') == std::string::npos;
}

}  // namespace

int cmd_config(int argc, char **argv) {
  if (argc != 3 || std::string_view(argv[1]) != "get")
    return usage_error("config", "usage: config get CONFIG.SECTION.OPTION");
  std::string parts[3];
  if (!split_key(argv[2], parts)) return usage_error("config", "needs CONFIG.SECTION.OPTION (SECTION may be @type[n])");
  const Fields absent{{argv[2], Value::absent()}};
  char *value = nullptr;
  if (tq_internal_config_get(parts[0].c_str(), parts[1].c_str(), parts[2].c_str(), &value) != 0) {
    complain("tqutil config: this board has no configuration (etc/config)");
    return no_answer(absent, kNo);
  }
  const std::string text = value;
  std::free(value);
  // The library's readers take an empty value for an absent one.
  if (text.empty()) {
    complain("tqutil config: %s: not found", argv[2]);
    return no_answer(absent, kNo);
  }
  if (mode().json) return print_json(to_json(Fields{{argv[2], Value::of(text)}}));
  std::printf("%s\n", text.c_str());
  return kOk;
}

}  // namespace tqutil
