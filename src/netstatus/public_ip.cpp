#include <tq-utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "netstatus/echo_endpoints.h"
#include "support/handles.h"
#include "support/sys_path.h"

namespace {

constexpr int kEchoLimitMs = 1000;
// An address with its line end fits; anything longer is a web page, not an echo.
constexpr size_t kLongestReply = 30;

// Downloads one echo reply into the scratch file and copies its first line when it fits.
void try_endpoint(const char *endpoint, const char *scratch, char *buf, size_t size) noexcept {
  tq_curl(endpoint, kEchoLimitMs, scratch);
  const tq::UniqueFile in(std::fopen(scratch, "r"));
  if (!in) return;
  char *line = nullptr;
  size_t cap = 0;
  const ssize_t n = getline(&line, &cap, in.get());
  const tq::UniqueMalloc<char> owned(line);
  if (n <= 0) return;
  const size_t len = static_cast<size_t>(n);
  if (len > kLongestReply || len >= size) return;
  std::memcpy(buf, line, len);
  buf[len] = '\0';
}

}  // namespace

extern "C" void get_public_ip(char *buf, size_t size) noexcept {
  if (buf == nullptr || size == 0) return;
  if (get_net_status() == 0) return;
  const tq::SysPath scratch("/tmp/pub_ip");
  if (!scratch.ok()) return;
  for (const char *endpoint : tq::kEchoEndpoints) {
    try_endpoint(endpoint, scratch, buf, size);
    if (buf[0] != '\0') return;
  }
}
