// Bytes from a bus peer: the server's frame splitter and the client's frame reader must agree
// with the framing (4-byte big-endian length, at most 1 MiB), whatever the chunking, and every
// frame the client takes must give a good reply text.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bus_fuzz_checks.h"
#include "support/bus_wire.h"

namespace {

// Fits a socket pair's buffer, so the whole stream is written before it is read.
constexpr size_t kMaxStream = 1 << 16;

struct Frames {
  std::vector<std::string> payloads;
  bool oversized = false;  // the stream stops at a length above the limit
  std::string rest;        // bytes of an incomplete frame
};

Frames expected_frames(const std::string &s) {
  Frames f;
  size_t at = 0;
  while (s.size() - at >= 4) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data() + at);
    const uint64_t len = (uint64_t{p[0]} << 24) | (uint64_t{p[1]} << 16) | (uint64_t{p[2]} << 8) | p[3];
    if (len > tq::bus::kMaxFrame) {
      f.oversized = true;
      break;
    }
    if (s.size() - at - 4 < len) break;
    f.payloads.push_back(s.substr(at + 4, len));
    at += 4 + len;
  }
  f.rest = s.substr(at);
  return f;
}

// Feeds the stream in pieces of the given sizes (cycled), as the server receives it.
Frames split(const std::string &s, const std::vector<size_t> &pieces) {
  Frames f;
  std::string buffer, payload;
  size_t at = 0;
  for (size_t n = 0; at < s.size(); ++n) {
    const size_t piece = std::min(pieces[n % pieces.size()], s.size() - at);
    buffer.append(s, at, piece);
    at += piece;
    bool complete = true;
    while (complete) {
      if (!tq::bus::take_frame(buffer, payload, complete)) {
        f.oversized = true;
        return f;
      }
      if (complete) f.payloads.push_back(payload);
    }
  }
  f.rest = buffer;
  return f;
}

void check_split(const Frames &want, const Frames &got, const std::string &stream) {
  if (want.payloads != got.payloads || want.oversized != got.oversized || (!want.oversized && want.rest != got.rest))
    busfuzz::fail("frame splitting differs", stream);
}

void check_reader(const std::string &stream, const Frames &want) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) busfuzz::fail("socketpair");
  fcntl(fds[0], F_SETFL, O_NONBLOCK);  // a full buffer fails here instead of hanging
  if (write(fds[0], stream.data(), stream.size()) != static_cast<ssize_t>(stream.size())) busfuzz::fail("write");
  close(fds[0]);
  const int timeout_ms = stream.size() % 2 ? 10000 : 0;
  for (const std::string &payload : want.payloads) {
    const tq::bus::JsonPtr plain(json_loadb(payload.data(), payload.size(), 0, nullptr));
    tq::bus::JsonPtr got;
    const tq::bus::Recv r = tq::bus::recv_frame(fds[1], timeout_ms, got);
    if (!json_is_object(plain.get())) {
      if (r != tq::bus::Recv::kClosed) busfuzz::fail("broken frame taken", payload);
      close(fds[1]);
      return;
    }
    if (r != tq::bus::Recv::kFrame || !json_equal(plain.get(), got.get())) busfuzz::fail("frame lost or changed", payload);
    busfuzz::check_formats(got.get(), static_cast<int>(payload.size() % 19));
  }
  tq::bus::JsonPtr got;
  if (tq::bus::recv_frame(fds[1], timeout_ms, got) != tq::bus::Recv::kClosed) busfuzz::fail("end of stream not closed", stream);
  close(fds[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > kMaxStream) return 0;
  const std::string stream(reinterpret_cast<const char *>(data), size);
  const Frames want = expected_frames(stream);

  check_split(want, split(stream, {stream.size() + 1}), stream);
  std::vector<size_t> pieces;
  for (size_t i = 0; i < std::min<size_t>(size, 8); ++i) pieces.push_back(1 + data[size - 1 - i] % 13);
  if (!pieces.empty()) check_split(want, split(stream, pieces), stream);

  check_reader(stream, want);
  return 0;
}
