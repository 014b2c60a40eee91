// The firmware's own uci command-line tool, where scripts/build-third-party built it, run on a
// board's folders so that what it shows can be compared with what we read and write.
#pragma once

#include <string>
#include <vector>

#include "support/fixture.h"

namespace tqtest {

// Why the real uci cannot answer for `config` on a board (it was not built, or the host's /tmp/.uci
// holds that configuration, which it would replay too), or nullptr.
const char *uci_cli_unavailable(const std::string &config);

struct UciRun {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string out;
};

// uci -c <root>/etc/config -C <root>/var/run/uci -t <root>/tmp/.uci ARGS... (errors to /dev/null).
UciRun uci_cli(const Board &board, const std::vector<std::string> &args);

}  // namespace tqtest
