// bus: serve a bus of our own for a simulated board, publish the board service on a running bus,
// and call or list objects the way the firmware's ubus CLI does.
#include <signal.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bus/bus_client.h"
#include "bus/server/bus_json.h"
#include "bus/server/bus_server.h"
#include "bus_board.h"
#include "commands.h"
#include "sys/sys_path.h"

namespace tqutil {

namespace {

int stop_pipe[2] = {-1, -1};

void on_stop(int) {
  const char byte = 0;
  (void)!write(stop_pipe[1], &byte, 1);
}

bool stop_on_signals() {
  if (pipe(stop_pipe) != 0) return false;
  struct sigaction sa = {};
  sa.sa_handler = on_stop;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  return true;
}

int logged(const char *call, int status) {
  std::printf("%s -> %d\n", call, status);
  std::fflush(stdout);
  return status;
}

// The status texts of the firmware's bus library.
const char *status_text(int status) {
  static const char *const kTexts[] = {"Success",
                                       "Invalid command",
                                       "Invalid argument",
                                       "Method not found",
                                       "Not found",
                                       "No response",
                                       "Permission denied",
                                       "Request timed out",
                                       "Operation not supported",
                                       "Unknown error",
                                       "Connection failed",
                                       "Out of memory",
                                       "Parsing message data failed",
                                       "System error"};
  return status >= 0 && status < static_cast<int>(std::size(kTexts)) ? kTexts[status] : "Unknown error";
}

int serve(int argc, char **argv) {
  const bool system = argc == 3 && std::strcmp(argv[2], "--system") == 0;
  if (argc > 3 || (argc == 3 && !system)) return usage_error("bus", "usage: bus serve [--system]");
  // Without a root the socket is the firmware's own, where ubusd listens on a router.
  if (tq::firmware_paths() && !system)
    return usage_error("bus", "serve needs --root DIR, or --system for the firmware's own socket");
  tq::bus::Server server;
  add_board_service(server);
  // The firmware's reload waits 10 ms for its answer: these only log, so they answer at once.
  server.add(
      "network", "reload", [](std::string_view, tq::bus::Reply &) { return logged("network reload", 0); }, {}, true);
  server.add(
      "network", "restart", [](std::string_view, tq::bus::Reply &) { return logged("network restart", 0); }, {}, true);
  const std::string path = tq::bus::socket_path().c_str();
  if (!stop_on_signals() || !server.listen(path)) {
    const char *why = errno == EADDRINUSE ? "a bus already answers there" : std::strerror(errno);
    std::fprintf(stderr, "tqutil bus: cannot serve on %s: %s\n", path.c_str(), why);
    return kNo;
  }
  std::printf("serving the bus on %s (objects: tq, network); Ctrl-C stops\n", path.c_str());
  std::fflush(stdout);
  server.serve(stop_pipe[0]);
  return kOk;
}

int publish(int argc) {
  if (argc != 2) return usage_error("bus", "usage: bus publish");
  tq::bus::Server server;
  add_board_service(server);
  const std::string path = tq::bus::socket_path().c_str();
  if (!stop_on_signals()) return kNo;
  if (!server.publish(path, stop_pipe[0])) {
    std::fprintf(stderr, "tqutil bus: no bus on %s took tq, or it went away\n", path.c_str());
    return kNo;
  }
  return kOk;
}

int call(int argc, char **argv) {
  if (argc != 4 && argc != 5) return usage_error("bus", "usage: bus call OBJECT METHOD [JSON]");
  const char *json = argc == 5 ? argv[4] : nullptr;
  std::string command = std::string("ubus call ") + argv[2] + " " + argv[3] + (json ? std::string(" ") + json : "");
  tq::bus::Blob check;
  if (json != nullptr && !tq::bus::read_arguments(json, check)) {
    std::fprintf(stderr, "Command failed: %s (%s)\n", command.c_str(), status_text(12));
    return kNo;
  }
  char *reply = nullptr;
  const int status = tq_ubus_par_call(argv[2], argv[3], json, 30000, &reply);
  if (status == -1) {
    std::fprintf(stderr, "Command failed: %s\n", status_text(4));
    return kNo;
  }
  if (status != 0) {
    std::fprintf(stderr, "Command failed: %s (%s)\n", command.c_str(), status_text(status));
    return kNo;
  }
  if (reply != nullptr) std::printf("%s\n", reply);
  std::free(reply);
  return kOk;
}

int list(int argc) {
  if (argc != 2) return usage_error("bus", "usage: bus list");
  std::vector<std::string> objects;
  if (!tq::bus::list_objects(tq::bus::socket_path().c_str(), objects)) {
    std::fprintf(stderr, "Failed to connect to ubus\n");
    return kNo;
  }
  for (const std::string &object : objects) std::printf("%s\n", object.c_str());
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
