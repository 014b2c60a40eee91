#pragma once

#include <string>

namespace tqutil {

// The whole of FILE, or of standard input for "-", replacing what `text` held; false when it cannot be read.
bool read_input(const char *path, std::string &text);

}  // namespace tqutil
