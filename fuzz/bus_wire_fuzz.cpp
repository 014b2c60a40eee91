// Bytes from a bus peer: the server's message splitter (fed in pieces) and the client's reader (on a
// socket) must take the same messages and stop at the same place, and whatever data they carry
// must check and print without fault.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bus/bus_json.h"
#include "bus/bus_wire.h"

namespace {

// Fits a socket pair's buffer, so the whole stream is written before it is read.
constexpr size_t kMaxStream = 1 << 16;

[[noreturn]] void fail(const char *what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

std::string key(const tq::bus::Message &m) {
  return std::to_string(m.type) + "/" + std::to_string(m.seq) + "/" + std::to_string(m.peer) + "/" + m.blob;
}

void print(const tq::bus::Message &m) {
  tq::bus::Attr attrs[tq::bus::kAttrCount];
  tq::bus::parse_message(m.data(), m.len(), attrs);
  const tq::bus::Attr &d = attrs[tq::bus::kAttrData];
  if (d.at == nullptr) return;
  const bool good = tq::bus::check_members(d.data(), d.len(), false, 1);
  for (const int indent : {-1, 0, 3}) {
    if (tq::bus::format_members(d.data(), d.len(), indent).empty() == good) fail("text and check disagree");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > kMaxStream) return 0;
  const size_t piece = data[0] % 17 + 1;
  const std::string stream(reinterpret_cast<const char *>(data) + 1, size - 1);

  std::vector<std::string> split;
  bool split_refused = false;
  std::string buffer;
  for (size_t at = 0; at < stream.size() && !split_refused; at += piece) {
    buffer.append(stream, at, piece);
    tq::bus::Message m;
    for (bool complete = true; complete;) {
      if (!tq::bus::take_message(buffer, m, complete)) {
        split_refused = true;
        break;
      }
      if (complete) {
        split.push_back(key(m));
        print(m);
      }
    }
  }

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  if (!tq::bus::send_all(fds[0], stream, -1)) fail("send");
  close(fds[0]);
  std::vector<std::string> read;
  tq::bus::Message m;
  while (tq::bus::recv_message(fds[1], -1, m) == tq::bus::Recv::kMessage) read.push_back(key(m));
  close(fds[1]);
  // The reader stops at a refused header and at a partial message alike; the splitter keeps waiting
  // on a partial one, so only the messages taken must agree.
  if (read != split) fail("the two readers took different messages");
  return 0;
}
