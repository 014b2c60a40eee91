// Objects on the bus, served from one uloop as the firmware's daemons serve theirs.
#pragma once

#include <functional>
#include <span>

#include "service/board_object.h"

namespace tq::service {

enum BusExit { kBusUnreachable = 3 };

struct PublishHooks {
  // Registered for the first time: the objects answer now.
  std::function<void()> ready;
  // Called on the loop before it runs, to add what else it watches (a child, a signal).
  std::function<void()> on_loop;
};

// Registers `objects` on the bus at `socket` and answers their calls until SIGINT or SIGTERM (0)
// or until the objects cannot be kept (1: one of them is already on the bus or was taken while
// the bus was away). Until a bus answers there, and whenever ubusd goes away, tries again every
// 100 ms and registers them as soon as one does.
int publish_objects(const char *socket, std::span<const BusObject *const> objects, const PublishHooks &hooks);

// Ends the loop of publish_objects with `status`.
void stop_publishing(int status);

}  // namespace tq::service
