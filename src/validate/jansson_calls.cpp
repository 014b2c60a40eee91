#include "validate/jansson_calls.h"

#include <dlfcn.h>

#include "sys/symbols.h"

namespace tq::jansson {

#if TQ_JANSSON_STATIC

const Calls *calls() noexcept {
  static constexpr Calls linked = {json_object_iter,       json_object_iter_next, json_object_iter_key,
                                   json_object_iter_value, json_array_size,       json_array_get,
                                   json_string_value};
  return &linked;
}

#else

namespace {

// The one name bound directly, as json-c has none like it: it finds the jansson that is loaded,
// and keeps the library linked to it.
void *loaded_jansson() noexcept {
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&jansson_version_str), &info) == 0 || info.dli_fname == nullptr) {
    return nullptr;
  }
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
}

const Calls *load() noexcept {
  static Calls found;
  // Never closed: the functions are used for the life of the process.
  void *jansson = loaded_jansson();
  if (jansson == nullptr) return nullptr;
  const bool all = resolve(jansson, "json_object_iter", found.object_iter) &&
                   resolve(jansson, "json_object_iter_next", found.object_iter_next) &&
                   resolve(jansson, "json_object_iter_key", found.object_iter_key) &&
                   resolve(jansson, "json_object_iter_value", found.object_iter_value) &&
                   resolve(jansson, "json_array_size", found.array_size) &&
                   resolve(jansson, "json_array_get", found.array_get) &&
                   resolve(jansson, "json_string_value", found.string_value);
  return all ? &found : nullptr;
}

}  // namespace

const Calls *calls() noexcept {
  static const Calls *const loaded = load();
  return loaded;
}

#endif

}  // namespace tq::jansson
