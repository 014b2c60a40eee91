// One bus call: connect, look the object up, invoke the method, disconnect. The backend is the
// firmware's bus library when the build found it, else our host transport (bus_wire.h).
#pragma once

namespace tq::bus {

// -1 when the bus cannot be reached or has no such object; otherwise the invoke status.
// `args_json` NULL sends no arguments; text that is not a JSON object sends none either.
// When `reply` is not NULL and the method answered with data, *reply receives that data as
// malloc'd JSON text in the indented layout; otherwise *reply is not written.
int invoke(const char *object, const char *method, const char *args_json, int timeout_ms, char **reply) noexcept;

}  // namespace tq::bus
