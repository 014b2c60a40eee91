// Hardware lookups that the other device and platform topics share.
#pragma once

#include "foundation/files.h"  // strip_trailing_newline

// Reads the per-board override "board_special.hardware.<name>" into buf; 0 when it is set and not
// empty, -1 otherwise (the buffer is untouched when the store is unavailable).
int read_board_override(const char *name, char *buf, int size) noexcept;

namespace tq {

// The override `override_name` when set, else the first line of `node` (a firmware path, mapped
// under the system root). The hardware getters' common form.
int read_hw_value(const char *override_name, const char *node, char *buf, int size) noexcept;

}  // namespace tq
