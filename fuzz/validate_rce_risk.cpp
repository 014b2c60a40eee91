/*
 * Compares is_rce_risk with a plain recursive walk over whatever JSON value the input parses to,
 * and aborts when the answers differ or the value's reference count has changed.
 */
#include <jansson.h>
#include <tq-utils.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The plain recursive walk; the parser's own depth limit keeps it within the stack here.
int reference_walk(json_t *v) {
  if (json_is_object(v)) {
    for (void *it = json_object_iter(v); it != nullptr; it = json_object_iter_next(v, it)) {
      // A skipped key hides its whole value, nested objects and arrays included.
      if (skip_field(json_object_iter_key(it)) == 0 && reference_walk(json_object_iter_value(it)) == 1) return 1;
    }
    return 0;
  }
  if (json_is_array(v)) {
    for (size_t i = 0; i < json_array_size(v); ++i) {
      if (reference_walk(json_array_get(v, i)) == 1) return 1;
    }
    return 0;
  }
  // Numbers, booleans and null arrive here as a NULL text, since json_string_value returns NULL
  // for them.
  return str_check_shell_injecting(json_string_value(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  json_t *value = json_loads(text.c_str(), JSON_DECODE_ANY, nullptr);
  if (value == nullptr) return 0;
  const size_t refs = value->refcount;
  if (is_rce_risk(value) != reference_walk(value) || value->refcount != refs) std::abort();
  json_decref(value);
  return 0;
}
