// Call arguments from any text: NULL or an object within the nesting limit whose strings stop at
// their first NUL, and every reply form of it holds (see bus_fuzz_checks.h).
#include <cstdint>
#include <string>

#include "bus_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  const tq::bus::JsonPtr message = tq::bus::parse_message(text.c_str());

  // The reader without our limits says what must have been taken.
  const tq::bus::JsonPtr plain(json_loads(text.c_str(), JSON_DISABLE_EOF_CHECK | JSON_ALLOW_NUL, nullptr));
  const bool wanted = json_is_object(plain.get()) && busfuzz::depth(plain.get()) <= 31;
  if (wanted != (message != nullptr)) busfuzz::fail(wanted ? "object refused" : "non-object or too deep taken", text);
  if (!message) return 0;
  busfuzz::expect_same(plain.get(), message.get(), false);

  busfuzz::check_formats(message.get(), static_cast<int>(size % 19));

  // What a caller gets back must also be good arguments again.
  if (!busfuzz::has_empty_key(message.get())) {
    const busfuzz::Text compact(tq::bus::format_message(message.get(), -1));
    const tq::bus::JsonPtr again = tq::bus::parse_message(compact.s);
    if (!again) busfuzz::fail("compact form refused as arguments", compact.s);
    busfuzz::expect_same(message.get(), again.get(), true);
  }
  return 0;
}
