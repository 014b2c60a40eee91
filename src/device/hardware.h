// Hardware lookups that the other device and platform topics share.
#pragma once

#include "device/hardware_keys.h"
#include "sys/sys_file.h"  // strip_trailing_newline

// Reads the per-board override "board_special.hardware.<name>" into buf; 0 when it is set and not
// empty, -1 otherwise (the buffer is untouched when the store is unavailable).
int read_board_override(const char *name, char *buf, int size) noexcept;
