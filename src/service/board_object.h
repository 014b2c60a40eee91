// The objects the service puts on the bus: the board service `tq` (info, get, cable, port) and, on a
// simulated board, `network` (reload, restart, which only log).
#pragma once

extern "C" {
#include <libubox/blobmsg.h>
}

#include <cstddef>
#include <span>
#include <string>

namespace tq::service {

struct BusMethod {
  const char *name;
  std::span<const blobmsg_policy> policy;
  // Fills `reply` from the arguments as `policy` parsed them; a bus status.
  int (*answer)(blob_attr *const *args, blob_buf &reply);
  // Whether this call may run programs or wait on a service: such calls are answered off the bus loop.
  bool (*slow)(blob_attr *const *args);
};

struct BusObject {
  const char *name;
  std::span<const BusMethod> methods;
  // Its quick answers depend on the configuration alone (and on board facts that do not change).
  bool from_config = false;
};

// The largest call message (the arguments as the bus carries them) these methods take; their
// arguments are a short name each, and a longer message is refused as an invalid argument.
constexpr size_t kMaxCallBytes = 512;

// Parses the call's arguments by the method's policy and answers it, or says whether it is slow.
int answer_call(const BusMethod &method, blob_attr *msg, blob_buf &reply);
bool call_is_slow(const BusMethod &method, blob_attr *msg);
// The arguments the method's policy takes and nothing else, as a message of their own.
std::string kept_args(const BusMethod &method, blob_attr *msg);

const BusObject &board_object();
const BusObject &network_object();

}  // namespace tq::service
