// One bus call through the firmware's bus library: connect, look the object up, invoke the method,
// disconnect.
#pragma once

#include "sys/sys_path.h"

namespace tq::bus {

// The bus socket: the firmware's default, under the system root when one is set.
inline SysPath socket_path() noexcept { return SysPath("/var/run/ubus/ubus.sock"); }

// -1 when the bus cannot be reached or has no such object; otherwise the invoke status.
// `args_json` NULL sends no arguments; text that is not a JSON object calls nothing and gives
// UBUS_STATUS_PARSE_ERROR.
// When `reply` is not NULL and the call succeeded with data, *reply receives that data as
// malloc'd JSON text in the indented layout; otherwise *reply is not written.
// `socket` NULL: the board's (socket_path()).
int invoke(const char *object, const char *method, const char *args_json, int timeout_ms, char **reply,
           const char *socket = nullptr) noexcept;

}  // namespace tq::bus
