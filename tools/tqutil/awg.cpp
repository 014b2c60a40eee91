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

using Given = decltype(tq::awg::given_keys(""));

bool accepted(const awg_stat &record, std::size_t key) { return record.*tq::awg::keys[key].flag != 0; }

// Clean means at least one parameter read and none of those given dropped.
bool all_taken(const Given &given, const awg_stat &record) {
  bool any = false;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (given[i] && !accepted(record, i)) return false;
    any = any || accepted(record, i);
  }
  return any;
}

void print_report(const Given &given, const awg_stat &record) {
  std::fprintf(diag(), "%-5s %-6s %s\n", "key", "given", "result");
  for (std::size_t i = 0; i < tq::awg::keys.size(); ++i) {
    const tq::awg::Key &key = tq::awg::keys[i];
    const bool taken = accepted(record, i);
    if (!given[i] && !taken) continue;
    std::fprintf(diag(), "%-5.*s %-6s %s\n", static_cast<int>(key.name.size()), key.name.data(),
                 given[i] ? "yes" : "no", taken ? "accepted" : "dropped");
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
  // Given means what the parser read as given, so the text is read through the same lines.
  const Given given = tq::awg::given_keys(text.c_str());
  if (report) {
    std::fflush(stdout);  // the settings come first also where both streams go to one pipe
    print_report(given, *record);
  }
  if (all_taken(given, *record)) return kOk;
  if (!report) complain("tqutil awg: a parameter was dropped or none was read (--report tells which)");
  return kNo;
}

}  // namespace tqutil
