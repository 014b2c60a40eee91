// libuci, the firmware's own reader, seen through our model: what the differential targets
// compare our reader and writer against.
#pragma once

#include <uci.h>

#include <string_view>

#include "uci/uci_text.h"

namespace uci_fuzz {

// One libuci context holding at most one imported package.
class Libuci {
 public:
  Libuci();
  ~Libuci();
  Libuci(const Libuci &) = delete;
  Libuci &operator=(const Libuci &) = delete;

  // Imports `text` (no NUL in it) as uci_load does, strict; nullptr on a parse error.
  uci_package *import(std::string_view text);
  uci_context *context() const { return ctx_; }

 private:
  uci_context *ctx_;
  uci_package *package_ = nullptr;
};

tq::uci::Package to_model(const uci_package *p);

// Sets option `name` of the section at `index` as uci_set does; an empty value deletes it.
void set(Libuci &uci, uci_package *p, size_t index, const char *name, const char *value);

[[noreturn]] void fail(const char *what, std::string_view input, const tq::uci::Package *ours,
                       const tq::uci::Package *theirs, std::string_view written = {});

}  // namespace uci_fuzz
