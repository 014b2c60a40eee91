// Pending changes: what `uci set`, `uci add`, `uci delete` ... leave uncommitted, one line each in
// libuci's delta format in <savedir>/<config>, and what every reader of the configuration replays
// (uci_load.h).
#pragma once

#include <string_view>

#include "uci/uci_text.h"

namespace tq::uci {

// Replays delta text for configuration `config` onto `package` as libuci's loader does: a line that
// does not parse, names another configuration or does not apply is skipped, the rest still apply.
void apply_delta(std::string_view config, std::string_view text, Package &package);

}  // namespace tq::uci
