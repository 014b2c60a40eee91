// Boards for the per-model tests: a model code (or none) and stand-in tools.
#pragma once

#include <string>
#include <vector>

#include "support/fixture.h"

namespace tqtest {

// Sets the model node; an empty code leaves the board without a model.
inline void set_model(const Board &board, const std::string &model) {
  if (!model.empty()) board.hw("model", model + "\n");
  board.uci("board_special", "");  // the store is there, with no override
}

// One model code per row of a list; "" stands for no model code at all.
using Models = std::vector<std::string>;

}  // namespace tqtest

namespace tqtest {

// The network init script under the root: logs "network <args>" to the call log, then `body`.
inline void init_script(const Board &board, const std::string &body) {
  board.write("/etc/init.d/network",
              "#!/bin/sh\n{ printf 'network'; for a in \"$@\"; do printf ' %s' \"$a\"; done; printf '\\n'; } >> '" +
                  board.call_log() + "'\n" + body + "\n",
              0755);
}

}  // namespace tqtest
