#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tqutil {

// The whole of FILE, or of standard input for "-", replacing what `text` held; false when it cannot be read.
bool read_input(const char *path, std::string &text);

// Standard input in pieces as they come, for input of any size; false on a read error.
bool each_input_piece(const std::function<void(const unsigned char *, std::size_t)> &take);

}  // namespace tqutil
