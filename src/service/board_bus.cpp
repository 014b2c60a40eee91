// bus serve: a simulated board's bus is OpenWrt's own ubusd, started on the board's socket, with
// the board service and a logging `network` published on it.
#include "service/board_bus.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "exec/spawn.h"
#include "service/board_object.h"
#include "service/paths.h"
#include "service/publish.h"
#include "sys/handles.h"
#include "sys/sys_path.h"

extern "C" {
#include <libubus.h>
}

#ifndef TQUTIL_UBUSD
#define TQUTIL_UBUSD "ubusd"
#endif

namespace tq::service {

namespace {

constexpr int kStartLimitMs = 5000;
constexpr int kFailed = 1;

bool bus_answers(const char *socket) {
  ubus_context *ctx = ubus_connect(socket);
  if (ctx == nullptr) return false;
  ubus_free(ctx);
  return true;
}

// The build's ubusd (its OpenWrt prefix) when it is there, else the first one on PATH.
bool start_ubusd(tq::exec::Child &ubusd, const std::string &socket, const std::string &acl_dir) {
  const bool built = access(TQUTIL_UBUSD, X_OK) == 0;
  std::string program = built ? TQUTIL_UBUSD : "ubusd";
  std::vector<std::string> args{program, "-s", socket};
  if (!acl_dir.empty()) args.insert(args.end(), {"-A", acl_dir});
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  tq::exec::Plan plan;
  plan.search_path = !built;
  const int rc = ubusd.start(argv[0], argv.data(), plan);
  if (rc != 0) {
    std::fprintf(stderr, "tqutil bus: cannot start %s: %s\n", argv[0], std::strerror(rc));
    return false;
  }
  return true;
}

void on_ubusd_exit(uloop_fd *, unsigned int) {
  std::fprintf(stderr, "tqutil bus: ubusd exited\n");
  stop_publishing(1);
}

}  // namespace

int serve_board_bus(const char *socket, bool system) {
  // The first libubus connection sets uloop up: from then on it would reap every child, the board
  // queries' tools among them, before the queries could wait for them.
  uloop_handle_sigchld = false;
  // Where a bus answers, ubusd would take its socket away from it.
  struct stat st;
  if (lstat(socket, &st) == 0 && !S_ISSOCK(st.st_mode)) {
    std::fprintf(stderr, "tqutil bus: cannot serve on %s: it is not a socket\n", socket);
    return kFailed;
  }
  if (bus_answers(socket)) {
    std::fprintf(stderr, "tqutil bus: cannot serve on %s: a bus already answers there\n", socket);
    return kFailed;
  }
  make_parent_folders(socket);
  // A simulated board's bus follows the board's access lists, not this machine's.
  const std::string acl_dir = system ? "" : tq::SysPath("/usr/share/acl.d").c_str();
  tq::exec::Child ubusd;
  if (!start_ubusd(ubusd, socket, acl_dir)) return kFailed;
  bool up = false;
  for (int waited = 0; !up && waited < kStartLimitMs && !ubusd.reap_if_ended(); waited += 10) {
    up = bus_answers(socket);
    if (!up) usleep(10000);
  }
  int status = kFailed;
  if (up) {
    uloop_fd watch{};
    watch.fd = ubusd.end_fd();
    watch.cb = on_ubusd_exit;
    const BusObject *objects[] = {&board_object(), &network_object()};
    PublishHooks hooks;
    hooks.ready = [socket] {
      std::printf("serving the bus on %s (ubusd; objects: tq, network); Ctrl-C stops\n", socket);
      std::fflush(stdout);
    };
    hooks.on_loop = [&watch] {
      if (watch.fd >= 0) uloop_fd_add(&watch, ULOOP_READ);
    };
    status = publish_objects(socket, objects, hooks);
    if (watch.registered) uloop_fd_delete(&watch);
  } else {
    std::fprintf(stderr, "tqutil bus: ubusd did not answer on %s\n", socket);
  }
  ubusd.signal(SIGTERM);
  ubusd.wait();
  return status;
}

}  // namespace tq::service
