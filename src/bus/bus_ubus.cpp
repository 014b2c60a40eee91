// Bus calls over the firmware's bus library; compiled only when the build found it.
#ifdef TQ_HAVE_UBUS
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" {
#include <libubox/blobmsg_json.h>  // has no C++ guard of its own
#include <libubus.h>
}

#include "bus/bus_blob.h"
#include "bus/bus_client.h"
#include "sys/sys_path.h"

namespace tq::bus {

namespace {

struct ContextCloser {
  void operator()(ubus_context *ctx) const noexcept { ubus_free(ctx); }
};
using UniqueContext = std::unique_ptr<ubus_context, ContextCloser>;

// Frees the buffer's storage; harmless on a zeroed buffer that was never initialised.
class MessageBuffer {
 public:
  MessageBuffer() noexcept { std::memset(&buf_, 0, sizeof buf_); }
  ~MessageBuffer() { blob_buf_free(&buf_); }
  MessageBuffer(const MessageBuffer &) = delete;
  MessageBuffer &operator=(const MessageBuffer &) = delete;
  blob_buf *get() noexcept { return &buf_; }

 private:
  blob_buf buf_;
};

// The caller's reply pointer, and the text made so far: a method that sends data twice leaves the
// last text and frees the earlier one.
struct ReplySink {
  char **out;
  char *text;
  bool refused;
};

void ubus_reply_to_json(ubus_request *req, int /*type*/, blob_attr *msg) {
  auto *sink = static_cast<ReplySink *>(req->priv);
  if (msg == nullptr || sink == nullptr || sink->out == nullptr) return;
  // libubox's formatter recurses once per level: a deep reply would run a small thread's stack out.
  if (!check_members(static_cast<const uint8_t *>(blob_data(msg)), blob_len(msg), false, 1)) {
    sink->refused = true;
    return;
  }
  char *text = blobmsg_format_json_with_cb(msg, true, nullptr, nullptr, 0);
  if (text == nullptr) return;
  std::free(sink->text);
  sink->text = text;
}

// The compiled-in default socket in production; the simulated board's socket under a root.
ubus_context *connect_bus() {
  if (firmware_paths()) return ubus_connect(nullptr);
  const SysPath path = socket_path();
  return path.ok() ? ubus_connect(path) : nullptr;
}

}  // namespace

int invoke(const char *object, const char *method, const char *args_json, int timeout_ms, char **reply) noexcept {
  if (object == nullptr || method == nullptr) return -1;
  // Declared first, released last: the buffer is freed before the connection is closed.
  const UniqueContext ctx(connect_bus());
  if (!ctx) return -1;
  MessageBuffer message;
  uint32_t id = 0;
  if (ubus_lookup_id(ctx.get(), object, &id) != 0) return -1;
  blob_buf_init(message.get(), 0);
  if (args_json != nullptr) blobmsg_add_json_from_string(message.get(), args_json);
  ReplySink sink{reply, nullptr, false};
  const int status =
      ubus_invoke_fd(ctx.get(), id, method, message.get()->head, ubus_reply_to_json, &sink, timeout_ms, -1);
  // A failed call leaves the caller's pointer alone, even when the method sent data first.
  if (status == UBUS_STATUS_OK && sink.refused) {
    std::free(sink.text);
    return UBUS_STATUS_PARSE_ERROR;
  }
  if (status == UBUS_STATUS_OK && sink.text != nullptr)
    *reply = sink.text;
  else
    std::free(sink.text);
  return status;
}

}  // namespace tq::bus
#endif
