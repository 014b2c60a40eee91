/*
 * Turns a time stamp, a byte count and a host:port string into short text in buffers the caller
 * owns. The age is built piece by piece through an appender that carries the write position and
 * the size limit, so the code that picks the units need not check for room. The byte count takes a
 * single snprintf, and the host is a copy of what stands before the first colon.
 */
#include <tq-utils.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Appends to a caller buffer, cutting at its size less one and keeping it NUL-terminated.
class Appender {
 public:
  Appender(char *buf, size_t size) : buf_(buf), size_(size) {
    if (size_ > 0) buf_[0] = '\0';
  }
  bool empty() const { return len_ == 0; }
  __attribute__((format(printf, 2, 3))) void add(const char *format, ...) {
    if (size_ == 0 || len_ + 1 >= size_) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf_ + len_, size_ - len_, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, not what it stored, so len_ is held at size_ - 1: a
    // 12-character piece put into an empty 10-byte buffer stores 9 characters and leaves len_ at
    // 9.
    if (n > 0) len_ = len_ + static_cast<size_t>(n) < size_ ? len_ + static_cast<size_t>(n) : size_ - 1;
  }

 private:
  char *buf_;
  size_t size_;
  size_t len_ = 0;
};

void format_age(time_t stamp, time_t now, char *buf, size_t size) {
  if (buf == nullptr) return;
  Appender text(buf, size);
  if (now == stamp) {
    text.add("Now");
    return;
  }
  if (now < stamp) {
    text.add("System clock wound backward; connection problems may ensue.");
    return;
  }
  // Fixed units: a year is 365 days.
  unsigned long long left = static_cast<unsigned long long>(now) - static_cast<unsigned long long>(stamp);
  struct Unit {
    const char *name;
    unsigned long long seconds;
  };
  static constexpr Unit kUnits[] = {{"year", 31536000}, {"day", 86400}, {"hour", 3600}, {"minute", 60}, {"second", 1}};
  // Each unit passes its remainder on, and zero counts are left out: 90061 seconds gives "1 day, 1
  // hour, 1 minute, 1 second".
  for (const Unit &unit : kUnits) {
    const unsigned long long count = left / unit.seconds;
    left %= unit.seconds;
    if (count != 0) text.add("%s%llu %s%s", text.empty() ? "" : ", ", count, unit.name, count == 1 ? "" : "s");
  }
  text.add(" ago");
}

}  // namespace

extern "C" int format_host(const char *host_port, char *out) noexcept {
  if (host_port == nullptr || out == nullptr) return -1;
  const char *colon = std::strchr(host_port, ':');
  if (colon == nullptr) return -1;
  // No size is passed, so out must have room for len + 1 bytes; memmove lets it be the same buffer
  // as host_port.
  const size_t len = static_cast<size_t>(colon - host_port);
  std::memmove(out, host_port, len);
  out[len] = '\0';
  return 0;
}

extern "C" int format_ago(time_t stamp, char *buf, size_t size) noexcept {
  format_age(stamp, std::time(nullptr), buf, size);
  return 0;
}

extern "C" int format_bytes(uint64_t bytes, char *buf, size_t size) noexcept {
  if (buf == nullptr || size == 0) return 0;
  struct Unit {
    uint64_t from;
    const char *format;
  };
  static constexpr Unit kUnits[] = {
      {1ull << 40, "%.2f TB"}, {1ull << 30, "%.2f GB"}, {1ull << 20, "%.2f MB"}, {1ull << 10, "%.2f KB"}};
  // Largest unit first, so the first match is the right one: 1536 passes over TB, GB and MB and
  // prints as "1.50 KB".
  for (const Unit &unit : kUnits) {
    if (bytes >= unit.from) {
      std::snprintf(buf, size, unit.format, static_cast<double>(bytes) / static_cast<double>(unit.from));
      return 0;
    }
  }
  std::snprintf(buf, size, "%u B", static_cast<unsigned>(bytes));
  return 0;
}
