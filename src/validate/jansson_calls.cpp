/*
 * Hands out one table of jansson functions, bound at link time or looked up in the shared library
 * on the first call to calls(). In the second case the result may be null, so test it before use.
 */
#include "validate/jansson_calls.h"

#include "sys/symbols.h"

namespace tq::jansson {

#if TQ_JANSSON_STATIC

const Calls *calls() noexcept {
  // Filled by position: the order must match the fields of Calls.
  static constexpr Calls linked = {json_object_iter,       json_object_iter_next, json_object_iter_key,
                                   json_object_iter_value, json_array_size,       json_array_get,
                                   json_string_value};
  return &linked;
}

#else

namespace {

struct LoadedJansson {
  Calls calls{};
  bool ok = false;
};

// A caller holding a jansson value has jansson loaded already, so this finds that copy.
bool load_jansson(Calls &c) noexcept {
  const bool ok = load_library(TQ_JANSSON_SONAME, [&c](void *jansson) {
    return resolve(jansson, "json_object_iter", c.object_iter) &&
           resolve(jansson, "json_object_iter_next", c.object_iter_next) &&
           resolve(jansson, "json_object_iter_key", c.object_iter_key) &&
           resolve(jansson, "json_object_iter_value", c.object_iter_value) &&
           resolve(jansson, "json_array_size", c.array_size) && resolve(jansson, "json_array_get", c.array_get) &&
           resolve(jansson, "json_string_value", c.string_value);
  });
  // A failed lookup can leave earlier entries set; clear them all.
  if (!ok) c = {};
  return ok;
}

}  // namespace

const Calls *calls() noexcept {
  // Initialised once, even with several threads calling; a failure is kept too and not retried.
  static const LoadedJansson loaded = [] {
    LoadedJansson l;
    l.ok = load_jansson(l.calls);
    return l;
  }();
  return loaded.ok ? &loaded.calls : nullptr;
}

#endif

}  // namespace tq::jansson
