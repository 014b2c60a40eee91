#include "bus/ubus_calls.h"

#if TQ_BUS_DLOPEN
#include "sys/symbols.h"
#endif

namespace tq::bus {

#if TQ_BUS_DLOPEN

namespace {

struct LoadedBus {
  UbusCalls calls{};
  bool ok = false;
};

}  // namespace

// libubox comes in as a dependency of either library, so its names resolve through libubus.
bool load_ubus_calls(const char *ubus_soname, const char *blobmsg_json_soname, UbusCalls &c) noexcept {
  const bool ok = load_library(ubus_soname, [&](void *ubus) {
    return resolve(ubus, "ubus_connect", c.connect) && resolve(ubus, "ubus_free", c.free) &&
           resolve(ubus, "ubus_lookup_id", c.lookup_id) && resolve(ubus, "ubus_invoke_async_fd", c.invoke_async_fd) &&
           resolve(ubus, "ubus_complete_request_async", c.complete_request_async) &&
           resolve(ubus, "ubus_abort_request", c.abort_request) && resolve(ubus, "blob_buf_init", c.buf_init) &&
           resolve(ubus, "blob_buf_free", c.buf_free) && resolve(ubus, "blobmsg_check_attr", c.check_attr) &&
           load_library(blobmsg_json_soname, [&c](void *json) {
             return resolve(json, "blobmsg_add_json_from_string", c.add_json_from_string) &&
                    resolve(json, "blobmsg_format_json_with_cb", c.format_json_with_cb);
           });
  });
  if (!ok) c = {};
  return ok;
}

const UbusCalls *ubus_calls() noexcept {
  static const LoadedBus loaded = [] {
    LoadedBus l;
    l.ok = load_ubus_calls(TQ_UBUS_SONAME, TQ_BLOBMSG_JSON_SONAME, l.calls);
    return l;
  }();
  return loaded.ok ? &loaded.calls : nullptr;
}

#else

const UbusCalls *ubus_calls() noexcept {
  static constexpr UbusCalls linked = {ubus_connect,
                                       ubus_free,
                                       ubus_lookup_id,
                                       ubus_invoke_async_fd,
                                       ubus_complete_request_async,
                                       ubus_abort_request,
                                       blob_buf_init,
                                       blob_buf_free,
                                       blobmsg_check_attr,
                                       blobmsg_add_json_from_string,
                                       blobmsg_format_json_with_cb};
  return &linked;
}

#endif

}  // namespace tq::bus
