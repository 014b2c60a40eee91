// Call arguments from JSON text and reply text from blob messages, the way the firmware's
// blob-message JSON helpers do both, so every transport reads and prints the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bus/server/bus_blob.h"

namespace tq::bus {

// Appends the members of the JSON object that `text` starts with to `out`; false (and `out`
// untouched) when it does not start with one. The reading is the lenient one of the firmware's
// JSON parser: comments, single quotes, trailing commas, NaN and Infinity, raw control bytes,
// integers clamped to 64 bits; text after the object is ignored; at most kMaxDepth levels.
bool read_arguments(const char *text, Blob &out);

// The blob-message list in [data, data + len) as one JSON object; `indent` >= 0 is the
// multi-line form starting at that nesting level, a negative indent the compact form. Empty
// when the list does not check (check_members) or memory runs out.
std::string format_members(const uint8_t *data, size_t len, int indent);

}  // namespace tq::bus
