// Reading the board's hardware facts (device/hardware_keys.h lists them), for the getters and
// predicates here and the platform topics that ask the same.
#pragma once

#include "device/hardware_keys.h"
#include "sys/sys_path.h"

// Reads the per-board override "board_special.hardware.<name>" into buf; 0 when it is set and not
// empty, -1 otherwise (the buffer is untouched when the store is unavailable).
int read_board_override(const char *name, char *buf, int size) noexcept;

namespace tq {

// The key's node, mapped under the system root.
SysPath hw_node_path(const HwKey &key) noexcept;

// Where a read looks: a few callers want what the firmware wrote, whatever the board overrides.
enum class HwSource { kOverrideThenNode, kNodeOnly };

// The key's override when set and not empty, else the first line of its node (a regular file once
// links are followed; nothing else there is opened) without its line feed: 0, or -1 when neither
// is there. An empty node is a value, "".
int read_hw_key(const HwKey &key, char *buf, int size, HwSource source = HwSource::kOverrideThenNode) noexcept;

// Whether the board has the part: any override value, "0" included, or the node as above.
bool has_hw_key(const HwKey &key) noexcept;

}  // namespace tq
