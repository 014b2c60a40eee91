// The host transport's client; the firmware build uses bus_ubus.cpp instead.
#ifndef TQ_HAVE_UBUS
#include <cstdlib>
#include <cstring>
#include <new>

#include "bus/bus_client.h"
#include "bus/bus_json.h"
#include "bus/bus_wire.h"
#include "sys/handles.h"

namespace tq::bus {

namespace {

// Hello and lookup have no caller-given limit; a bus that does not answer them counts as absent.
constexpr int kSetupLimitMs = 5000;
constexpr uint16_t kLookupSeq = 1;
constexpr uint16_t kInvokeSeq = 2;

// The object's id, or false.
bool lookup(int fd, const char *object, int64_t deadline, uint32_t &id) {
  Blob body;
  body.put_string(kAttrObjPath, object);
  if (!send_all(fd, encode(kLookup, kLookupSeq, 0, body), deadline)) return false;
  bool found = false;
  for (Message m; recv_message(fd, deadline, m) == Recv::kMessage;) {
    if (m.seq != kLookupSeq) continue;
    Attr attrs[kAttrCount];
    parse_message(m.data(), m.len(), attrs);
    if (m.type == kDataMsg && attrs[kAttrObjId].at != nullptr) {
      id = attrs[kAttrObjId].u32();
      found = true;
    } else if (m.type == kStatusMsg) {
      return found && attrs[kAttrStatus].at != nullptr && attrs[kAttrStatus].u32() == kOk;
    }
  }
  return false;
}

// The invoke's status; *text receives the last data's reply text when `want_text`.
int await_reply(int fd, int64_t deadline, bool want_text, std::string &text, bool &refused) {
  for (;;) {
    Message m;
    switch (recv_message(fd, deadline, m)) {
      case Recv::kTimeout:
        return kTimeout;
      case Recv::kClosed:
        return kConnectionFailed;
      case Recv::kMessage:
        break;
    }
    if (m.seq != kInvokeSeq) continue;  // a stray answer to nothing we asked
    Attr attrs[kAttrCount];
    parse_message(m.data(), m.len(), attrs);
    if (m.type == kStatusMsg) {
      // A status that is missing or not a 32-bit number is no success.
      const Attr &s = attrs[kAttrStatus];
      return s.at != nullptr ? static_cast<int>(s.u32()) : kInvalidArgument;
    }
    const Attr &d = attrs[kAttrData];
    if (m.type == kDataMsg && want_text && d.at != nullptr) {
      text = format_members(d.data(), d.len(), 0);
      refused = text.empty();
    }
  }
}

}  // namespace

int invoke(const char *object, const char *method, const char *args_json, int timeout_ms, char **reply) noexcept {
  if (object == nullptr || method == nullptr) return -1;
  try {
    const int64_t setup = monotonic_ms() + kSetupLimitMs;
    const SysPath path = socket_path();
    const UniqueFd fd = path.ok() ? connect_bus(path, setup) : UniqueFd();
    uint32_t id = 0;
    if (!fd || !lookup(fd.get(), object, setup, id)) return -1;

    Blob args;
    if (args_json != nullptr) read_arguments(args_json, args);  // other text sends no arguments
    Blob body;
    body.put_u32(kAttrObjId, id);
    body.put_string(kAttrMethod, method);
    body.put_raw(kAttrData, args.payload());
    if (!body.fits()) return kInvalidArgument;  // as the firmware's library refuses it

    const int64_t deadline = timeout_ms > 0 ? monotonic_ms() + timeout_ms : timeout_ms < 0 ? setup : -1;
    if (!send_all(fd.get(), encode(kInvoke, kInvokeSeq, id, body), deadline))
      return deadline >= 0 && monotonic_ms() >= deadline ? kTimeout : kInvalidArgument;  // as on a dead connection
    if (timeout_ms < 0) return kTimeout;                                                 // sent, but not waited for

    std::string text;
    bool refused = false;
    const int status = await_reply(fd.get(), deadline, reply != nullptr, text, refused);
    if (status != kOk || reply == nullptr) return status;
    if (refused) return kParseError;  // too deep or malformed to print
    if (!text.empty()) {
      char *copy = strdup(text.c_str());
      if (copy == nullptr) return kNoMemory;
      *reply = copy;
    }
    return kOk;
  } catch (const std::bad_alloc &) {
    return kNoMemory;
  }
}

}  // namespace tq::bus
#endif
