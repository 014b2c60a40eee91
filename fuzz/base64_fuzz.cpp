// Base64 both ways over arbitrary input. Every call writes into a heap buffer of exactly the size
// it is given, so a byte stored past that size is an AddressSanitizer report, not a silent pass.
#include <tq-utils.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

[[noreturn]] void fail(const char *what, const std::string &input) {
  std::fprintf(stderr, "%s\n--- input (%zu bytes)\n", what, input.size());
  for (unsigned char c : input) std::fprintf(stderr, "%02x", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

void expect(bool ok, const char *what, const std::string &input) {
  if (!ok) fail(what, input);
}

bool is_space(char c) { return std::strchr(" \t\n\v\f\r", c) != nullptr && c != '\0'; }

struct Encoded {
  int result;
  std::string text;  // the bytes the call left in its buffer
};

Encoded encode_into(const std::string &bytes, size_t size) {
  const std::unique_ptr<char[]> buf(new char[size]);
  std::memset(buf.get(), '#', size);
  Encoded e{tq_b64_encode(bytes.data(), bytes.size(), buf.get(), size), {}};
  e.text.assign(buf.get(), size);
  return e;
}

struct Decoded {
  int result;
  std::string bytes;
};

Decoded decode_into(const std::string &text, size_t size) {
  const std::unique_ptr<unsigned char[]> buf(new unsigned char[size]);
  std::memset(buf.get(), 0xee, size);
  Decoded d{tq_b64_decode(text.c_str(), buf.get(), size), {}};
  d.bytes.assign(reinterpret_cast<const char *>(buf.get()), size);
  return d;
}

// Any bytes: the exact size works, one byte less fails, and the text decodes back, also with white
// space spread through it.
void check_encode(const std::string &bytes, size_t probe) {
  const size_t text_len = 4 * ((bytes.size() + 2) / 3), need = text_len + 1;
  const Encoded full = encode_into(bytes, need);
  expect(full.result == static_cast<int>(text_len), "encode: wrong length with the exact size", bytes);
  expect(full.text[text_len] == '\0', "encode: no NUL", bytes);
  const std::string text = full.text.substr(0, text_len);
  expect(
      text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") == std::string::npos,
      "encode: character outside the alphabet", bytes);
  expect(text.find('=') == std::string::npos || text.find('=') >= text_len - 2, "encode: padding inside", bytes);

  expect(encode_into(bytes, need - 1).result == -1, "encode: one byte short did not fail", bytes);
  // Any smaller size fails with the groups that fitted in place.
  const size_t size = probe % (need + 1);
  const Encoded part = encode_into(bytes, size);
  if (size >= need) {
    expect(part.result == full.result && part.text.compare(0, need, full.text, 0, need) == 0,
           "encode: size changed the text", bytes);
  } else {
    expect(part.result == -1, "encode: too small a size did not fail", bytes);
    const size_t kept = std::min(text_len, size / 4 * 4);
    expect(part.text.compare(0, kept, text, 0, kept) == 0, "encode: groups that fitted differ", bytes);
  }

  const Decoded back = decode_into(text, bytes.size());
  expect(back.result == static_cast<int>(bytes.size()) && back.bytes == bytes, "decode of encode differs", bytes);
  expect(tq_b64_decode(text.c_str(), nullptr, 0) == static_cast<int>(bytes.size()), "measure of encode differs", bytes);

  std::string spaced;
  const char *spaces = " \t\n\v\f\r";
  for (size_t i = 0; i < text.size(); ++i) {
    if ((probe >> (i % 8)) & 1) spaced.push_back(spaces[(probe + i) % 6]);
    spaced.push_back(text[i]);
  }
  if (probe & 0x100) spaced.push_back('\n');
  const Decoded loose = decode_into(spaced, bytes.size() + 1);
  expect(loose.result == static_cast<int>(bytes.size()) && loose.bytes.compare(0, bytes.size(), bytes) == 0 &&
             loose.bytes[bytes.size()] == '\0',
         "decode with white space differs", bytes);
}

// Any text: refused, or exactly the canonical encoding of what it decodes to; the size decides
// only between the bytes and -1.
void check_decode(const std::string &input, size_t probe) {
  const std::string text(input.c_str());  // the reader stops at the first NUL
  const int measured = tq_b64_decode(text.c_str(), nullptr, 0);
  const Decoded roomy = decode_into(text, text.size() + 1);
  expect(measured == roomy.result, "decode: measuring disagrees with the real call", input);
  if (measured < 0) {
    expect(measured == -1, "decode: failure other than -1", input);
  } else {
    const size_t n = static_cast<size_t>(measured);
    const std::string bytes = roomy.bytes.substr(0, n);
    expect(roomy.bytes[n] == '\0', "decode: no NUL after the bytes", input);
    std::string stripped;
    for (char c : text)
      if (!is_space(c)) stripped.push_back(c);
    const Encoded again = encode_into(bytes, 4 * ((n + 2) / 3) + 1);
    expect(again.result >= 0 && again.text.compare(0, std::string::npos, stripped.c_str(), stripped.size() + 1) == 0,
           "decode: text is not the one encoding of its bytes", input);

    const Decoded exact = decode_into(text, n);
    expect(exact.result == measured && exact.bytes == bytes, "decode: exact size differs", input);
    if (n > 0) expect(decode_into(text, n - 1).result == -1, "decode: one byte short did not fail", input);
  }
  const size_t size = probe % (text.size() + 2);
  const Decoded sized = decode_into(text, size);
  if (measured < 0 || size < static_cast<size_t>(measured)) {
    expect(sized.result == -1, "decode: failure depends on the size", input);
    // Bytes completed before running out of room are the leading decoded bytes.
    if (measured >= 0) expect(sized.bytes == roomy.bytes.substr(0, size), "decode: stored prefix differs", input);
  } else {
    expect(sized.result == measured && sized.bytes.compare(0, static_cast<size_t>(measured), roomy.bytes, 0,
                                                           static_cast<size_t>(measured)) == 0,
           "decode: ample size differs", input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  // A probe from the last bytes picks buffer sizes and where white space goes.
  size_t probe = 0;
  for (size_t i = size >= 4 ? size - 4 : 0; i < size; ++i) probe = probe << 8 | data[i];
  check_encode(input, probe);
  check_decode(input, probe);
  return 0;
}
