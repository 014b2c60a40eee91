// Bus messages on a Unix stream socket: an 8-byte header (version 0, type, big-endian sequence
// number and peer id), then one blob attribute holding the message's attributes. For the bus server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bus/bus_client.h"
#include "bus/server/bus_blob.h"
#include "sys/clock.h"
#include "sys/handles.h"

namespace tq::bus {

// The bus's status numbers, as the firmware's bus library returns them.
enum Status : int {
  kOk = 0,
  kInvalidCommand = 1,
  kInvalidArgument = 2,
  kMethodNotFound = 3,
  kNotFound = 4,
  kNoData = 5,
  kPermissionDenied = 6,
  kTimeout = 7,
  kNotSupported = 8,
  kUnknownError = 9,
  kConnectionFailed = 10,
  kNoMemory = 11,
  kParseError = 12,
  kSystemError = 13,
};

enum MsgKind : uint8_t {
  kHello = 0,
  kStatusMsg = 1,
  kDataMsg = 2,
  kPing = 3,
  kLookup = 4,
  kInvoke = 5,
  kAddObject = 6,
  kRemoveObject = 7,
};

constexpr size_t kHeaderSize = 8;

struct Message {
  uint8_t type = 0;
  uint16_t seq = 0;
  uint32_t peer = 0;
  std::string blob;  // the outer attribute, header included

  const uint8_t *data() const { return reinterpret_cast<const uint8_t *>(blob.data()) + 4; }
  size_t len() const { return blob.size() - 4; }
};

// Deadlines are on the monotonic clock.
using tq::monotonic_ms;

// The whole message for the socket.
std::string encode(uint8_t type, uint16_t seq, uint32_t peer, const Blob &body);

// Sends all of `bytes` before `deadline` (monotonic_ms() based, -1: none); false when the peer is gone,
// stopped reading until the deadline, or the message is larger than the bus takes.
bool send_all(int fd, const std::string &bytes, int64_t deadline) noexcept;

enum class Recv { kMessage, kTimeout, kClosed };
// Reads one message before `deadline` (-1: none). kClosed covers end of stream, a read error and a
// header the bus would refuse (version, length, more than kMaxMessage).
Recv recv_message(int fd, int64_t deadline, Message &out) noexcept;

// Connects to the bus at `path` and waits for its hello until `deadline`; an invalid fd if either fails.
UniqueFd connect_bus(const char *path, int64_t deadline) noexcept;

// The server's side: moves the first complete message out of `buffer` (complete = true) or leaves
// it waiting for more bytes. False when the buffer starts with a header the bus would refuse.
bool take_message(std::string &buffer, Message &out, bool &complete);

}  // namespace tq::bus
