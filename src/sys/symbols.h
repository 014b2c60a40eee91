// Libraries loaded on first use, and functions looked up by name in one loaded library (a dlopen
// handle) and its own dependencies, not in the process's global order.
#pragma once

#include <dlfcn.h>

namespace tq {

template <class Fn>
bool resolve(void *library, const char *name, Fn &fn) noexcept {
  void *symbol = dlsym(library, name);
  fn = reinterpret_cast<Fn>(symbol);
  return symbol != nullptr;
}

// Opens `soname` and hands the handle to `bind`, which resolves the entry points it needs. False,
// with nothing left open, when the library is missing or `bind` fails; otherwise the library stays
// loaded for good, since what was resolved from it may be in use in any thread.
template <class Bind>
bool load_library(const char *soname, Bind &&bind) noexcept {
  void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  if (bind(library)) return true;
  dlclose(library);
  return false;
}

}  // namespace tq
