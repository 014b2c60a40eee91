// config get: one option of the board's configuration, as the library's readers see it.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "uci/config_store.h"

namespace tqutil {

namespace {

// The library reads no value longer than this (a pending-changes file is cut off there too).
constexpr std::size_t kLongestValue = std::size_t{1} << 20;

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
  const tq::ConfigStore store;
  if (!store) {
    complain("tqutil config: this board has no configuration (etc/config)");
    return no_answer(absent, kNo);
  }
  // The store cuts a value to the buffer: a value that fills it is read again in a larger one.
  std::vector<char> buf(4096);
  for (;;) {
    store.get(parts[0].c_str(), parts[1].c_str(), parts[2].c_str(), buf.data(), static_cast<int>(buf.size()));
    if (std::char_traits<char>::length(buf.data()) < buf.size() - 1 || buf.size() > kLongestValue) break;
    buf.resize(buf.size() * 2);
  }
  // The library's readers take an empty value for an absent one.
  if (buf[0] == '\0') {
    complain("tqutil config: %s: not found", argv[2]);
    return no_answer(absent, kNo);
  }
  if (mode().json) return print_json(to_json(Fields{{argv[2], Value::of(buf.data())}}));
  std::printf("%s\n", buf.data());
  return kOk;
}

}  // namespace tqutil
