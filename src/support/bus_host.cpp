// The host transport's client; the firmware build uses bus_ubus.cpp instead.
#ifndef TQ_HAVE_UBUS
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "support/bus_client.h"
#include "support/bus_wire.h"
#include "support/handles.h"

namespace tq::bus {

namespace {

// The lookup has no caller-given limit; a server that does not answer it counts as absent.
constexpr int kLookupLimitMs = 5000;

UniqueFd connect_bus() {
  const SysPath path = socket_path();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (!path.ok() || std::strlen(path) >= sizeof addr.sun_path) return UniqueFd();
  std::strcpy(addr.sun_path, path);
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd || connect(fd.get(), reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) return UniqueFd();
  return fd;
}

int status_of(const json_t *answer) {
  const json_t *status = json_object_get(answer, "status");
  return json_is_integer(status) ? static_cast<int>(json_integer_value(status)) : kParseError;
}

// The object's id, or -1.
json_int_t lookup(int fd, const char *object) {
  JsonPtr request(json_pack("{s:s, s:s}", "type", "lookup", "path", object));
  JsonPtr answer;
  if (!request || !send_frame(fd, request.get()) || recv_frame(fd, kLookupLimitMs, answer) != Recv::kFrame)
    return -1;
  const json_t *id = json_object_get(answer.get(), "id");
  if (status_of(answer.get()) != kOk || !json_is_integer(id)) return -1;
  return json_integer_value(id);
}

}  // namespace

int invoke(const char *object, const char *method, const char *args_json, int timeout_ms, char **reply) noexcept {
  if (object == nullptr || method == nullptr) return -1;
  const UniqueFd fd = connect_bus();
  if (!fd) return -1;
  const json_int_t id = lookup(fd.get(), object);
  if (id < 0) return -1;

  JsonPtr args = args_json != nullptr ? parse_message(args_json) : nullptr;
  if (!args) args.reset(json_object());
  JsonPtr request(json_pack("{s:s, s:I, s:s, s:O}", "type", "invoke", "id", id, "method", method, "data", args.get()));
  if (!request) return kInvalidArgument;  // a method name that is not UTF-8
  if (!send_frame(fd.get(), request.get())) return kInvalidArgument;  // as on a dead bus connection
  if (timeout_ms < 0) return kTimeout;  // sent, but not waited for

  JsonPtr answer;
  switch (recv_frame(fd.get(), timeout_ms, answer)) {
    case Recv::kTimeout: return kTimeout;
    case Recv::kClosed: return kConnectionFailed;
    case Recv::kFrame: break;
  }
  const int status = status_of(answer.get());
  const json_t *data = json_object_get(answer.get(), "data");
  if (status == kOk && reply != nullptr && json_is_object(data)) {
    if (char *text = format_message(data, 0)) *reply = text;
  }
  return status;
}

}  // namespace tq::bus
#endif
