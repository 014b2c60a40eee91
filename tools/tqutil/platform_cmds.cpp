// Per-model answers and actions.
#include <tq-utils.h>

#include "commands.h"

namespace tqutil {

std::vector<Entry> platform_values() { return {}; }

}  // namespace tqutil
