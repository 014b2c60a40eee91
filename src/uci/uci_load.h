// The configuration as a reader on the board sees it: the file with its pending changes replayed.
#pragma once

#include <cstddef>

#include "uci/uci_text.h"

namespace tq::uci {

// A delta file longer than this is unusable and ignored whole, as is one another user could have
// planted. Thousands of pending edits fit; libuci itself would read a delta of any size.
inline constexpr std::size_t kDeltaLimit = std::size_t{1} << 20;

// The configuration as `uci show` sees it on the board: the file config_path() names with the
// pending changes of <root>/tmp/.uci/<config> replayed, and no other delta folder (under a system
// root the host's /tmp/.uci is not the board's). The delta counts only when it is root's or ours,
// has one name, is writable by nobody else and within kDeltaLimit. False when the configuration
// is missing or does not parse.
bool load_current(const char *config, Package &out);

}  // namespace tq::uci
