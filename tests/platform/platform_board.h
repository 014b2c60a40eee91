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
