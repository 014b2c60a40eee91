// The bus library's functions as the library calls them, inline helpers' callees included. By
// default libubus and libblobmsg_json (with libubox and json-c behind them) are loaded on the first
// bus call, so programs that never use the bus neither map nor link them at start.
#pragma once

extern "C" {
#include <libubox/blobmsg_json.h>  // has no C++ guard of its own
#include <libubus.h>
}

namespace tq::bus {

struct UbusCalls {
  decltype(&::ubus_connect) connect;
  decltype(&::ubus_free) free;
  decltype(&::ubus_lookup_id) lookup_id;
  decltype(&::ubus_invoke_async_fd) invoke_async_fd;
  decltype(&::ubus_complete_request_async) complete_request_async;
  decltype(&::ubus_abort_request) abort_request;
  decltype(&::blob_buf_init) buf_init;
  decltype(&::blob_buf_free) buf_free;
  decltype(&::blobmsg_check_attr) check_attr;
  decltype(&::blobmsg_add_json_from_string) add_json_from_string;
  decltype(&::blobmsg_format_json_with_cb) format_json_with_cb;
};

// Resolved once even when threads race to the first call; nullptr when a library (or one of its
// names) is missing, and then on every later call too.
const UbusCalls *ubus_calls() noexcept;

#if TQ_BUS_DLOPEN
// Opens both libraries and resolves every entry point into `calls`. False, with nothing left open
// and `calls` cleared, when either library or one of its names is missing.
bool load_ubus_calls(const char *ubus_soname, const char *blobmsg_json_soname, UbusCalls &calls) noexcept;
#endif

}  // namespace tq::bus
