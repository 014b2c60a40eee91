#include <tq-utils.h>

#include <cstring>

#include "download/http.h"
#include "netstatus/echo_endpoints.h"
#include "sys/sys_path.h"
#include "sys/tmp_record.h"

namespace {

constexpr int kEchoLimitMs = 1000;
// An address with its line end fits; anything longer is a web page, not an echo.
constexpr size_t kLongestReply = 30;

// The start of one echo reply: its first line, or just enough of it to show that it is too long.
struct EchoReply {
  char text[kLongestReply + 1];
  size_t len = 0;

  bool complete() const noexcept { return len == sizeof text || (len > 0 && text[len - 1] == '\n'); }
};

// Takes bytes until the reply is complete, then stops the transfer: a service that sends without
// end costs us no more than that.
size_t keep_first_line(char *data, size_t size, size_t count, void *context) noexcept {
  EchoReply &reply = *static_cast<EchoReply *>(context);
  const size_t n = size * count;
  for (size_t i = 0; i < n && !reply.complete(); ++i) reply.text[reply.len++] = data[i];
  return reply.complete() ? 0 : n;
}

// Copies the reply's first line when it is usable and fits the caller's buffer.
void take_reply(const EchoReply &reply, char *buf, size_t size) noexcept {
  if (reply.len == 0 || reply.len > kLongestReply || reply.len >= size) return;
  std::memcpy(buf, reply.text, reply.len);
  buf[reply.len] = '\0';
}

}  // namespace

extern "C" void get_public_ip(char *buf, size_t size) noexcept {
  if (buf == nullptr || size == 0) return;
  if (get_net_status() == 0) return;
  const tq::SysPath record("/tmp/pub_ip");
  if (!record.ok()) return;
  EchoReply reply;
  for (const char *endpoint : tq::kEchoEndpoints) {
    reply = EchoReply{};
    // The result does not matter: a reply cut short by the limit may still hold a whole line.
    tq::HttpTransfer().run(endpoint, kEchoLimitMs, keep_first_line, &reply);
    take_reply(reply, buf, size);
    if (buf[0] != '\0') break;
  }
  // Kept for other firmware that reads the last reply there.
  tq::write_tmp_record(record, reply.text, reply.len);
}
