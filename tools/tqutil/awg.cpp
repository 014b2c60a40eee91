// awg check: the cleaned AmneziaWG settings of a configuration, and what was dropped.
#include <tq-utils.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "awg/setting_lines.h"
#include "commands.h"
#include "input.h"

namespace tqutil {

namespace {

void print_report(const std::string &text, const awg_stat &record) {
  // Given means what the parser read as given, so the report reads the text through the same lines.
  const auto given = tq::awg::given_keys(text.c_str());
  std::fprintf(diag(), "%-5s %-6s %s\n", "key", "given", "result");
  for (std::size_t i = 0; i < tq::awg::keys.size(); ++i) {
    const tq::awg::Key &key = tq::awg::keys[i];
    const bool accepted = record.*key.flag != 0;
    if (!given[i] && !accepted) continue;
    std::fprintf(diag(), "%-5.*s %-6s %s\n", static_cast<int>(key.name.size()), key.name.data(),
                 given[i] ? "yes" : "no", accepted ? "accepted" : "dropped");
  }
}

}  // namespace

int cmd_awg(int argc, char **argv) {
  if (argc < 2 || std::strcmp(argv[1], "check") != 0) return usage_error("awg", "usage: awg check [--report] [FILE|-]");
  bool report = false;
  const char *path = "-";
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--report") == 0)
      report = true;
    else if (path[0] == '-' && path[1] == '\0')
      path = argv[i];
    else
      return usage_error("awg check", "takes one FILE or -");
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
    print_report(text, *record);
  }
  return kOk;
}

}  // namespace tqutil
