// Call arguments and reply text against libubox's own: any text must give the same blob-message
// bytes from blobmsg_add_json_from_string and from our reader, and the same text from
// blobmsg_format_json_with_cb (indent 0) and from our formatter.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <libubox/blobmsg_json.h>  // has no C++ guard of its own
}

#include "bus/bus_json.h"

namespace {

[[noreturn]] void fail(const char *what, const std::string &text, const std::string &a, const std::string &b) {
  std::fprintf(stderr, "%s\n--- input\n%s\n--- libubox\n%s\n--- ours\n%s\n", what, text.c_str(), a.c_str(), b.c_str());
  std::abort();
}

std::string hex(const void *p, size_t n) {
  std::string out;
  char byte[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", static_cast<const unsigned char *>(p)[i]);
    out += byte;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);  // read up to a NUL, as a C string
  blob_buf theirs;
  std::memset(&theirs, 0, sizeof theirs);
  blob_buf_init(&theirs, 0);
  const bool their_ok = blobmsg_add_json_from_string(&theirs, text.c_str());
  tq::bus::Blob ours;
  const bool our_ok = tq::bus::read_arguments(text.c_str(), ours);
  const std::string a = hex(theirs.head, blob_raw_len(theirs.head));
  const std::string b = hex(ours.bytes().data(), ours.bytes().size());
  if (their_ok != our_ok) fail(their_ok ? "we refused it" : "we took it", text, a, b);
  if (a != b) fail("blob bytes differ", text, a, b);

  char *their_text = blobmsg_format_json_with_cb(theirs.head, true, nullptr, nullptr, 0);
  const std::string our_text =
      tq::bus::format_members(reinterpret_cast<const uint8_t *>(ours.payload().data()), ours.payload().size(), 0);
  if (their_text == nullptr || our_text != their_text)
    fail("reply text differs", text, their_text ? their_text : "", our_text);
  std::free(their_text);
  blob_buf_free(&theirs);
  return 0;
}
