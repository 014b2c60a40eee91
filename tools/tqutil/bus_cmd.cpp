// bus: serve a simulated board's bus (ubusd), publish the board service on a running bus, and
// call or list objects the way the firmware's ubus CLI does.
#include <tq-utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "commands.h"
#include "internal/program_interface.h"
#include "output.h"
#include "service/board_bus.h"
#include "service/board_object.h"
#include "service/bus_status.h"
#include "service/publish.h"
#include "sys/sys_path.h"

extern "C" {
#include <libubus.h>
}

namespace tqutil {

using tq::service::bus_status_text;

namespace {

// What ubus takes before its command: -s SOCKET, -t SECONDS.
struct BusOptions {
  const char *socket = nullptr;  // nullptr: the board's
  int timeout_ms = 30000;        // as long as ubus waits by default
};

std::string bus_socket(const BusOptions &o) {
  return o.socket != nullptr ? o.socket : tq::SysPath("/var/run/ubus/ubus.sock").c_str();
}

bool reachable(const std::string &socket) {
  ubus_context *ctx = ubus_connect(socket.c_str());
  if (ctx == nullptr) return false;
  ubus_free(ctx);
  return true;
}

int unreachable() {
  complain("Failed to connect to ubus");
  return tq::service::kBusUnreachable;
}

// ubus exits with the bus status. Two of them are tqutil's own exits (2 usage, 3 no bus), so
// Invalid argument and Method not found exit 64 + status instead.
int exit_for(int status) {
  if (status == UBUS_STATUS_INVALID_ARGUMENT || status == UBUS_STATUS_METHOD_NOT_FOUND) return 64 + status;
  return status > 0 && status < __UBUS_STATUS_LAST ? status : kNo;
}

int serve(const BusOptions &o, int argc, char **argv) {
  const bool system = argc == 2 && std::strcmp(argv[1], "--system") == 0;
  if (argc > 2 || (argc == 2 && !system)) return usage_error("bus", "usage: bus serve [--system]");
  if (o.socket != nullptr) return usage_error("bus", "serve makes the board's own socket: -s is for the others");
  // Without a root the socket is the firmware's own, where ubusd listens on a router.
  if (tq::firmware_paths() && !system)
    return usage_error("bus", "serve needs --root DIR, or --system for the firmware's own socket");
  const std::string socket = bus_socket(o);
  if (socket.empty()) return usage_error("bus", "the board's socket path is unusable");
  return tq::service::serve_board_bus(socket.c_str(), system);
}

int publish(const BusOptions &o, int argc) {
  if (argc != 1) return usage_error("bus", "usage: bus publish");
  const std::string socket = bus_socket(o);
  const tq::service::BusObject *objects[] = {&tq::service::board_object()};
  return tq::service::publish_objects(socket.c_str(), objects, {});
}

int call(const BusOptions &o, int argc, char **argv) {
  if (argc != 3 && argc != 4) return usage_error("bus", "usage: bus call OBJECT METHOD [JSON]");
  const char *json = argc == 4 ? argv[3] : nullptr;
  const std::string command =
      std::string("ubus call ") + argv[1] + " " + argv[2] + (json ? std::string(" ") + json : "");
  char *reply = nullptr;
  // Arguments that are no JSON object give 12 before anything is sent.
  const int status = tq_internal_bus_invoke(o.socket, argv[1], argv[2], json, o.timeout_ms, &reply);
  if (status == -1) {
    // The library's -1 is either; a second connection tells which.
    if (!reachable(bus_socket(o))) return unreachable();
    complain("Command failed: %s", bus_status_text(status));
    return exit_for(UBUS_STATUS_NOT_FOUND);
  }
  if (status != 0) {
    complain("Command failed: %s (%s)", command.c_str(), bus_status_text(status));
    return exit_for(status);
  }
  if (reply != nullptr) std::printf("%s\n", reply);
  std::free(reply);
  return kOk;
}

void print_path(ubus_context *, ubus_object_data *obj, void *) { std::printf("%s\n", obj->path); }

int list(const BusOptions &o, int argc) {
  if (argc != 1) return usage_error("bus", "usage: bus list");
  ubus_context *ctx = ubus_connect(bus_socket(o).c_str());
  if (ctx == nullptr) return unreachable();
  const int status = ubus_lookup(ctx, nullptr, print_path, nullptr);
  ubus_free(ctx);
  if (status != UBUS_STATUS_OK) {
    complain("Command failed: %s", bus_status_text(status));
    return exit_for(status);
  }
  return kOk;
}

// -t SECONDS as ubus takes it, whole seconds; 0 waits for ever.
bool parse_seconds(const char *text, int &ms) {
  if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text) || std::strlen(text) > 6) return false;
  ms = std::atoi(text) * 1000;
  return true;
}

constexpr char kBusUsage[] =
    "usage: bus [-s SOCKET] [-t SECONDS] serve [--system] | publish | call OBJECT METHOD [JSON] | list";

}  // namespace

void bus_details() {
  std::printf(
      "  -s SOCKET   the bus at SOCKET, not the board's <root>/var/run/ubus/ubus.sock\n"
      "  -t SECONDS  how long call waits for its answer (default 30; 0: for ever)\n"
      "  call and list exit as ubus does, with the bus status (4 Not found, 7 Request timed out,\n"
      "  12 Parsing message data failed, ...), except 66 Invalid argument and 67 Method not\n"
      "  found (64 + the status: 2 and 3 are tqutil's usage error and \"no bus answers\")\n");
}

int cmd_bus(int argc, char **argv) {
  BusOptions o;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; i += 2) {
    const std::string_view opt = argv[i];
    if (opt != "-s" && opt != "-t") return usage_error("bus", kBusUsage);
    if (i + 1 >= argc) return usage_error("bus", opt == "-s" ? "-s needs a SOCKET" : "-t needs SECONDS");
    if (opt == "-s")
      o.socket = argv[i + 1];
    else if (!parse_seconds(argv[i + 1], o.timeout_ms))
      return usage_error("bus", "-t takes whole SECONDS (0: wait for ever)");
  }
  argc -= i - 1;
  argv += i - 1;
  const std::string_view what = argc >= 2 ? argv[1] : "";
  if (what == "serve") return serve(o, argc - 1, argv + 1);
  if (what == "publish") return publish(o, argc - 1);
  if (what == "call") return call(o, argc - 1, argv + 1);
  if (what == "list") return list(o, argc - 1);
  return usage_error("bus", kBusUsage);
}

}  // namespace tqutil
