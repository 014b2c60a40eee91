// awg check: the cleaned AmneziaWG settings of a configuration, and what was dropped.
#include <tq-utils.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "commands.h"
#include "input.h"

namespace tqutil {

namespace {

struct Key {
  const char *name;
  int32_t awg_stat::*accepted;
};

constexpr Key kKeys[] = {
    {"Jc", &awg_stat::has_jc}, {"Jmin", &awg_stat::has_jmin}, {"Jmax", &awg_stat::has_jmax},
    {"S1", &awg_stat::has_s1}, {"S2", &awg_stat::has_s2},     {"S3", &awg_stat::has_s3},
    {"S4", &awg_stat::has_s4}, {"H1", &awg_stat::has_h1},     {"H2", &awg_stat::has_h2},
    {"H3", &awg_stat::has_h3}, {"H4", &awg_stat::has_h4},     {"I1", &awg_stat::has_i1},
    {"I2", &awg_stat::has_i2}, {"I3", &awg_stat::has_i3},     {"I4", &awg_stat::has_i4},
    {"I5", &awg_stat::has_i5},
};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool same_key(std::string_view a, const char *b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Whether a "Key = value" line names the key, for the report only.
bool given(std::string_view text, const char *key) {
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos && same_key(trimmed(line.substr(0, eq)), key)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

int cmd_awg(int argc, char **argv) {
  if (argc < 2 || std::strcmp(argv[1], "check") != 0) return usage_error("awg", "usage: awg check [--report] [FILE|-]");
  bool report = false;
  const char *path = "-";
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--report") == 0) report = true;
    else if (path[0] == '-' && path[1] == '\0') path = argv[i];
    else return usage_error("awg check", "takes one FILE or -");
  }
  std::string text;
  if (!read_input(path, text)) {
    complain("tqutil awg: cannot read %s: %s", path, std::strerror(errno));
    return kNo;
  }
  auto record = std::make_unique<awg_stat>();
  awg_stat_init(record.get());
  if (awg_parse_validated_text(text.c_str(), record.get()) != 0) {
    complain("tqutil awg: the settings could not be parsed");
    return kNo;
  }
  std::string out(sizeof(awg_stat) + 1024, '\0');
  const int n = awg_stat_to_config_buffer(record.get(), out.data(), out.size());
  if (n < 0) {
    complain("tqutil awg: the cleaned settings do not fit the output");
    return kNo;
  }
  std::fwrite(out.data(), 1, static_cast<size_t>(n), stdout);
  if (report) {
    std::fflush(stdout);  // the settings come first also where both streams go to one pipe
    std::fprintf(diag(), "%-5s %-6s %s\n", "key", "given", "result");
    for (const Key &k : kKeys) {
      const bool was_given = given(text, k.name);
      const bool accepted = (*record).*k.accepted != 0;
      if (!was_given && !accepted) continue;
      std::fprintf(diag(), "%-5s %-6s %s\n", k.name, was_given ? "yes" : "no", accepted ? "accepted" : "dropped");
    }
  }
  return kOk;
}

}  // namespace tqutil
