/*
 * Passes both libubus connection results through one helper, which overwrites the context's
 * descriptor with -1 on any nonzero status and reports success as true.
 */
#include "service/bus_connect.h"

namespace tq::service {

namespace {

bool forget_on_failure(ubus_context &ctx, int status) {
  if (status == 0) return true;
  ctx.sock.fd = -1;
  return false;
}

}  // namespace

bool connect_bus(ubus_context &ctx, const char *socket) {
  return forget_on_failure(ctx, ubus_connect_ctx(&ctx, socket));
}

bool reconnect_bus(ubus_context &ctx, const char *socket) {
  return forget_on_failure(ctx, ubus_reconnect(&ctx, socket));
}

}  // namespace tq::service
