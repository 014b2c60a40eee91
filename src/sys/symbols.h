// A function looked up by name in one loaded library (a dlopen handle) and its own dependencies,
// not in the process's global order.
#pragma once

#include <dlfcn.h>

namespace tq {

template <class Fn>
bool resolve(void *library, const char *name, Fn &fn) noexcept {
  void *symbol = dlsym(library, name);
  fn = reinterpret_cast<Fn>(symbol);
  return symbol != nullptr;
}

}  // namespace tq
