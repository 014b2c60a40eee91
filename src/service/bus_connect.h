// Connecting the publisher to ubusd. libubus closes the socket of an attempt that fails after its
// connect (a bus that hangs up before its greeting) but keeps the number in the context, and its
// next attempt closes that number again, by then perhaps another thread's descriptor.
#pragma once

extern "C" {
#include <libubus.h>
}

namespace tq::service {

// ubus_connect_ctx and ubus_reconnect, true on success; on failure the context holds no descriptor.
bool connect_bus(ubus_context &ctx, const char *socket);
bool reconnect_bus(ubus_context &ctx, const char *socket);

}  // namespace tq::service
