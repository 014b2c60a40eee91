// bus: serve a simulated board's bus (ubusd), publish the board service on a running bus, and
// call or list objects the way the firmware's ubus CLI does.
#include <tq-utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bus_board.h"
#include "bus_publish.h"
#include "bus_reply.h"
#include "bus_serve.h"
#include "bus_status.h"
#include "commands.h"
#include "output.h"
#include "sys/sys_path.h"

extern "C" {
#include <libubox/blobmsg_json.h>
#include <libubus.h>
}

namespace tqutil {

// -1 is the library's: no bus answered, or it has no such object.
const char *bus_status_text(int status) {
  return status == -1 ? ubus_strerror(UBUS_STATUS_NOT_FOUND) : ubus_strerror(status);
}

namespace {

// As long as ubus waits by default.
constexpr int kCallLimitMs = 30000;

std::string bus_socket() { return tq::SysPath("/var/run/ubus/ubus.sock").c_str(); }

bool reachable(const std::string &socket) {
  ubus_context *ctx = ubus_connect(socket.c_str());
  if (ctx == nullptr) return false;
  ubus_free(ctx);
  return true;
}

int unreachable() {
  complain("Failed to connect to ubus");
  return kBusUnreachable;
}

int serve(int argc, char **argv) {
  const bool system = argc == 3 && std::strcmp(argv[2], "--system") == 0;
  if (argc > 3 || (argc == 3 && !system)) return usage_error("bus", "usage: bus serve [--system]");
  // Without a root the socket is the firmware's own, where ubusd listens on a router.
  if (tq::firmware_paths() && !system)
    return usage_error("bus", "serve needs --root DIR, or --system for the firmware's own socket");
  const std::string socket = bus_socket();
  if (socket.empty()) return usage_error("bus", "the board's socket path is unusable");
  return serve_board_bus(socket.c_str(), system);
}

int publish(int argc) {
  if (argc != 2) return usage_error("bus", "usage: bus publish");
  const std::string socket = bus_socket();
  const BusObject *objects[] = {&board_object()};
  return publish_objects(socket.c_str(), objects, {});
}

int call(int argc, char **argv) {
  if (argc != 4 && argc != 5) return usage_error("bus", "usage: bus call OBJECT METHOD [JSON]");
  const char *json = argc == 5 ? argv[4] : nullptr;
  const std::string command =
      std::string("ubus call ") + argv[2] + " " + argv[3] + (json ? std::string(" ") + json : "");
  ReplyBuf check;
  if (json != nullptr && !blobmsg_add_json_from_string(&check.get(), json)) {
    complain("Command failed: %s (%s)", command.c_str(), ubus_strerror(UBUS_STATUS_PARSE_ERROR));
    return kNo;
  }
  char *reply = nullptr;
  const int status = tq_ubus_par_call(argv[2], argv[3], json, kCallLimitMs, &reply);
  if (status == -1) {
    if (!reachable(bus_socket())) return unreachable();
    complain("Command failed: %s", bus_status_text(status));
    return kNo;
  }
  if (status != 0) {
    complain("Command failed: %s (%s)", command.c_str(), bus_status_text(status));
    return kNo;
  }
  if (reply != nullptr) std::printf("%s\n", reply);
  std::free(reply);
  return kOk;
}

void print_path(ubus_context *, ubus_object_data *obj, void *) { std::printf("%s\n", obj->path); }

int list(int argc) {
  if (argc != 2) return usage_error("bus", "usage: bus list");
  ubus_context *ctx = ubus_connect(bus_socket().c_str());
  if (ctx == nullptr) return unreachable();
  const int status = ubus_lookup(ctx, nullptr, print_path, nullptr);
  ubus_free(ctx);
  if (status != UBUS_STATUS_OK) {
    complain("Command failed: %s", bus_status_text(status));
    return kNo;
  }
  return kOk;
}

}  // namespace

int cmd_bus(int argc, char **argv) {
  const std::string_view what = argc >= 2 ? argv[1] : "";
  if (what == "serve") return serve(argc, argv);
  if (what == "publish") return publish(argc);
  if (what == "call") return call(argc, argv);
  if (what == "list") return list(argc);
  return usage_error("bus", "usage: bus serve [--system] | publish | call OBJECT METHOD [JSON] | list");
}

}  // namespace tqutil
