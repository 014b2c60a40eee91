// One connection of the bus server: what it sent that is not yet read, what it is owed.
#pragma once

#include <cstdint>
#include <string>

#include "bus/server/bus_server.h"
#include "bus/server/bus_wire.h"
#include "sys/handles.h"

namespace tq::bus {

struct Server::Client {
  uint64_t id;
  UniqueFd fd;
  std::string in, out;

  // A client that lets its answers pile up is dropped, as the bus daemon drops it.
  bool queue(uint8_t type, uint16_t seq, uint32_t peer, const Blob &body) {
    if (!fd) return false;
    out += encode(type, seq, peer, body);
    if (out.size() > 2 * kMaxMessage) fd.reset();
    return static_cast<bool>(fd);
  }

  void status(uint16_t seq, uint32_t peer, int status) {
    Blob body;
    body.put_u32(kAttrStatus, static_cast<uint32_t>(status));
    queue(kStatusMsg, seq, peer, body);
  }
};

}  // namespace tq::bus
