// The host bus transport's wire format (docs/bus-protocol.md): length-prefixed JSON frames over
// a Unix stream socket. Shared by the library's client and the bus server.
#pragma once

#include <cstddef>
#include <string>

#include "support/bus_client.h"
#include "support/bus_json.h"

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

// A larger frame means a broken peer; the connection is dropped.
constexpr size_t kMaxFrame = 1u << 20;

// Sends one frame holding `value` as compact JSON; false when the peer is gone.
bool send_frame(int fd, const json_t *value) noexcept;

enum class Recv { kFrame, kTimeout, kClosed };
// Reads one frame into `out` (an object), waiting at most `timeout_ms` (0: without limit).
// kClosed covers end of stream, a read error and a frame that is not a JSON object.
Recv recv_frame(int fd, int timeout_ms, JsonPtr &out) noexcept;

// The server's side: moves the first complete frame's payload out of `buffer` (complete = true),
// or leaves it waiting for more bytes. False when the buffer starts with an oversized frame.
bool take_frame(std::string &buffer, std::string &payload, bool &complete);

}  // namespace tq::bus
