// The jansson functions the library calls, looked up in jansson itself rather than bound by name:
// a loader that ignores symbol versions (musl's) binds a name to the first library that defines it,
// and json-c, loaded first by a program that uses libblobmsg_json, defines several of jansson's.
// A shared jansson is loaded on the first call, so programs that never screen a value do not load
// it at start; a static jansson is the library's own hidden copy and is called directly.
#pragma once

#include <jansson.h>

namespace tq::jansson {

struct Calls {
  decltype(&::json_object_iter) object_iter;
  decltype(&::json_object_iter_next) object_iter_next;
  decltype(&::json_object_iter_key) object_iter_key;
  decltype(&::json_object_iter_value) object_iter_value;
  decltype(&::json_array_size) array_size;
  decltype(&::json_array_get) array_get;
  decltype(&::json_string_value) string_value;
};

// Resolved once even when threads race to the first call; null when jansson cannot be loaded.
const Calls *calls() noexcept;

}  // namespace tq::jansson
