// Pending changes: what `uci set`, `uci add`, `uci delete` ... leave uncommitted, one line each in
// libuci's delta format in <savedir>/<config>, and what every reader of the configuration replays.
#pragma once

#include <string_view>

#include "uci/uci_text.h"

namespace tq::uci {

// Replays delta text for configuration `config` onto `package` as libuci's loader does: a line that
// does not parse, names another configuration or does not apply is skipped, the rest still apply.
void apply_delta(std::string_view config, std::string_view text, Package &package);

// The configuration as `uci show` sees it on the board: <root>/etc/config/<config> with the pending
// changes of <root>/tmp/.uci/<config> replayed, and no other delta folder (under a system root the
// host's /tmp/.uci is not the board's). Through libuci where it is linked. False when the file is
// missing or does not parse.
bool load_current(const char *config, Package &out);

}  // namespace tq::uci
