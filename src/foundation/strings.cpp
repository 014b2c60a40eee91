/*
 * Supplies in-place text helpers and random values drawn from the kernel. The text helpers change
 * or cut the caller's own buffer and return pointers into it, so they allocate nothing; splitting
 * relies on trimming to clean each piece. Both random_below and random_get take their bytes from
 * fill_random and throw away draws that would make some results likelier than others.
 */
#include "foundation/strings.h"

#include <sys/random.h>
#include <tq-utils.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// sizeof counts the closing NUL, so one is taken off, which leaves 62; the limit below is then 256
// / 62 * 62 = 248.
constexpr unsigned kAlphabetSize = sizeof kAlphabet - 1;
// Bytes at or above this would favour the first characters of the alphabet.
constexpr unsigned kUnbiasedByteLimit = 256 / kAlphabetSize * kAlphabetSize;

bool is_trimmed_tail(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

namespace tq {

bool fill_random(void *buf, size_t len) noexcept {
  auto *out = static_cast<unsigned char *>(buf);
  while (len > 0) {
    // getrandom may be interrupted or hand over fewer bytes than asked, so the loop goes on from
    // where the last call stopped.
    const ssize_t n = getrandom(out, len, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

bool random_below(uint32_t bound, uint32_t &value) noexcept {
  if (bound == 0) return false;
  // Largest multiple of bound that fits in 2^32; draws above it are redrawn.
  const uint64_t limit = (uint64_t{1} << 32) / bound * bound;
  for (;;) {
    uint32_t draw;
    if (!fill_random(&draw, sizeof draw)) return false;
    // With bound 10 the limit is 4294967290: the top six draws are rejected and each remainder
    // keeps equally many draws. A power of two gives 2^32 itself, which is why limit has 64 bits.
    if (draw < limit) {
      value = draw % bound;
      return true;
    }
  }
}

}  // namespace tq

extern "C" char *str_to_upper(char *str) noexcept {
  if (str == nullptr) return nullptr;
  // toupper is undefined for negative values other than EOF, so bytes above 127 must pass through
  // unsigned char.
  for (char *p = str; *p != '\0'; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return str;
}

extern "C" char *str_to_lower(char *str) noexcept {
  if (str == nullptr) return nullptr;
  for (char *p = str; *p != '\0'; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return str;
}

extern "C" int str_to_int(const char *str) noexcept {
  if (str == nullptr) return 0;
  unsigned int value = 0;
  // The text is read as hexadecimal, so "10" gives 16 and "1F" gives 31. Text that does not start
  // with a number gives 0, the same as a real zero.
  if (std::sscanf(str, "%X", &value) != 1) return 0;
  return static_cast<int>(value);
}

extern "C" int check_str_end_with(const char *str, const char *suffix) noexcept {
  if (str == nullptr || suffix == nullptr) return 0;
  const size_t n = std::strlen(str);
  const size_t m = std::strlen(suffix);
  if (n < m) return 0;
  return std::memcmp(str + n - m, suffix, m) == 0 ? 1 : 0;
}

// The front is skipped by moving the returned pointer and the tail is cut by writing NULs, so a
// caller that owns the block must keep the original pointer to free it.
extern "C" char *trim_string(char *str) noexcept {
  if (str == nullptr) return nullptr;
  while (*str == ' ' || *str == '\t') ++str;
  for (size_t len = std::strlen(str); len > 0 && is_trimmed_tail(str[len - 1]); --len) str[len - 1] = '\0';
  return str;
}

// The pieces point into str, which must outlive them, and the array needs room for as many as the
// text can yield. "a, ,b" split at "," gives 2, since the blank piece trims to nothing.
extern "C" int split_string(char *str, const char *delim, char **pieces) noexcept {
  if (str == nullptr || delim == nullptr || pieces == nullptr) return 0;
  int count = 0;
  char *save = nullptr;
  for (char *tok = strtok_r(str, delim, &save); tok != nullptr; tok = strtok_r(nullptr, delim, &save)) {
    char *piece = trim_string(tok);
    if (*piece != '\0') pieces[count++] = piece;
  }
  return count;
}

extern "C" void random_get(char *buf, size_t count) noexcept {
  if (buf == nullptr) return;
  unsigned char pool[64];
  size_t used = sizeof pool;
  for (size_t i = 0; i < count;) {
    if (used == sizeof pool) {
      if (!tq::fill_random(pool, sizeof pool)) {
        // An empty result is plainly not a secret; a short or guessable one would pass for one.
        buf[0] = '\0';
        return;
      }
      used = 0;
    }
    const unsigned char byte = pool[used++];
    // A rejected byte uses up pool but does not advance i, so the result still gets count
    // characters; buf needs count + 1 bytes for the NUL.
    if (byte < kUnbiasedByteLimit) buf[i++] = kAlphabet[byte % kAlphabetSize];
  }
  buf[count] = '\0';
}

extern "C" int check_string_length(const char *str, int limit) noexcept {
  if (str == nullptr) return 0;
  // A negative limit widens to a huge unsigned one, so it never reports the text as too long.
  const uint64_t max = static_cast<uint64_t>(static_cast<int64_t>(limit));
  return static_cast<uint64_t>(std::strlen(str)) > max ? -1 : 0;
}
