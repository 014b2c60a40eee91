// bus serve: the host bus, so a simulated board can answer network reload.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "commands.h"
#include "support/bus_client.h"
#include "support/bus_server/bus_server.h"

namespace tqutil {

namespace {

int stop_pipe[2] = {-1, -1};

void on_stop(int) {
  const char byte = 0;
  (void)!write(stop_pipe[1], &byte, 1);
}

int logged(const char *call, int status) {
  std::printf("%s -> %d\n", call, status);
  std::fflush(stdout);
  return status;
}

}  // namespace

int cmd_bus(int argc, char **argv) {
  if (argc != 2 || std::strcmp(argv[1], "serve") != 0) return usage_error("bus", "usage: bus serve");
  tq::bus::Server server;
  server.add("network", "reload", [](std::string_view, tq::bus::Reply &) { return logged("network reload", 0); });
  server.add("network", "restart", [](std::string_view, tq::bus::Reply &) { return logged("network restart", 0); });
  const std::string path = tq::bus::socket_path().c_str();
  if (pipe(stop_pipe) != 0 || !server.listen(path)) {
    std::fprintf(stderr, "tqutil bus: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
    return kNo;
  }
  struct sigaction sa = {};
  sa.sa_handler = on_stop;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  std::printf("serving the bus on %s (objects: network with reload, restart); Ctrl-C stops\n", path.c_str());
  std::fflush(stdout);
  server.serve(stop_pipe[0]);
  return kOk;
}

}  // namespace tqutil
