#include "bus/reply_depth.h"

#include <cstddef>

#include "bus/ubus_calls.h"

namespace tq::bus {

namespace {

// Walks members as the formatter does: it enters only the ones blobmsg_check_attr accepts.
// Recursion stops at the limit, so this costs a few frames at most.
bool members_ok(const UbusCalls &bus, const void *data, size_t len, int depth) {
  if (depth > kMaxReplyDepth) return false;
  const blob_attr *pos;
  size_t rem = len;
  __blob_for_each_attr(pos, data, rem) {
    if (!bus.check_attr(pos, false)) continue;
    const int type = blobmsg_type(pos);
    if ((type == BLOBMSG_TYPE_TABLE || type == BLOBMSG_TYPE_ARRAY) &&
        !members_ok(bus, blobmsg_data(pos), blobmsg_data_len(pos), depth + 1))
      return false;
  }
  return true;
}

}  // namespace

bool reply_depth_ok(const blob_attr *reply) noexcept {
  const UbusCalls *bus = ubus_calls();
  return bus != nullptr && members_ok(*bus, blobmsg_data(reply), blobmsg_data_len(reply), 1);
}

}  // namespace tq::bus
