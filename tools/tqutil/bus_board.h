// The board service on the bus, object `tq`: info, get, cable, port, answered as typed JSON.
#pragma once

#include "bus/server/bus_server.h"

namespace tqutil {

void add_board_service(tq::bus::Server &server);

}  // namespace tqutil
