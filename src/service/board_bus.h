// A simulated board's bus: OpenWrt's ubusd on the board's socket, with tq and network on it.
#pragma once

namespace tq::service {

// Refuses a socket where a bus answers and a path that is no socket; serves until SIGINT or
// SIGTERM (0), or until ubusd exits (1). `system`: the firmware's own socket and access lists.
int serve_board_bus(const char *socket, bool system);

}  // namespace tq::service
