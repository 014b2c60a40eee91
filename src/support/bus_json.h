// Bus messages as JSON values: the argument conversion and the reply text layout that the
// firmware's blob-message JSON helpers produce, so both bus transports hand out the same text.
#pragma once

#include <jansson.h>

#include <memory>

namespace tq::bus {

struct JsonDecref {
  void operator()(json_t *j) const noexcept { json_decref(j); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDecref>;

// Arguments of a call: the text must hold a JSON object (text after it is ignored, nesting is
// limited to 31 levels, a string is cut at an embedded NUL). NULL for anything else.
JsonPtr parse_message(const char *text) noexcept;

// The members of `message` (an object) as one JSON object; `indent` >= 0 is the multi-line form
// starting at that nesting level, a negative indent the compact form. malloc'd, NULL on no memory.
char *format_message(const json_t *message, int indent) noexcept;

}  // namespace tq::bus
