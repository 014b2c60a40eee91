// The input is the payload of a reply's data attribute. Whatever the depth check passes must format
// on a thread with a router's 64 KiB stack (a deeper reply than it admits would run that out).
#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bus/reply_depth.h"
#include "bus/ubus_calls.h"

namespace {

void *format(void *reply) {
  std::free(tq::bus::ubus_calls()->format_json_with_cb(static_cast<blob_attr *>(reply), true, nullptr, nullptr, 0));
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 20) || tq::bus::ubus_calls() == nullptr) return 0;  // no message is larger
  // blob_attr's header is big-endian; id 0 and no name, as the data attribute libubus hands over.
  std::vector<uint32_t> storage((size + 4 + 3) / 4 + 1, 0);
  auto *bytes = reinterpret_cast<uint8_t *>(storage.data());
  const uint32_t len = static_cast<uint32_t>(size + 4);
  bytes[1] = static_cast<uint8_t>(len >> 16);
  bytes[2] = static_cast<uint8_t>(len >> 8);
  bytes[3] = static_cast<uint8_t>(len);
  if (size > 0) std::memcpy(bytes + 4, data, size);
  auto *reply = reinterpret_cast<blob_attr *>(bytes);
  if (!tq::bus::reply_depth_ok(reply)) return 0;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t thread;
  if (pthread_create(&thread, &attr, format, reply) == 0) pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return 0;
}
