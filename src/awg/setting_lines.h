// How a configuration text is read into settings, line by line. The parser and tqutil's report both
// read through here, so they cannot disagree on which keys a text gives.
#pragma once

#include <tq-utils.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "awg/keys.h"
#include "awg/text.h"

namespace tq::awg {

// Most characters of one configuration line; the rest of a longer line is dropped.
inline constexpr std::size_t max_line_length = AWG_IX_TEXT_SIZE - 1;

// Copies the line from `p` to `end` into `line` without carriage returns, keeping at most max_line_length
// characters; its length.
inline std::size_t copy_line(const char *p, const char *end, char *line) noexcept {
  std::size_t length = 0;
  while (p < end && length < max_line_length) {
    const char *cr = static_cast<const char *>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    const char *stop = cr != nullptr ? cr : end;
    std::size_t n = static_cast<std::size_t>(stop - p);
    if (n > max_line_length - length) n = max_line_length - length;
    std::memcpy(line + length, p, n);
    length += n;
    p += n;
    if (p == cr) ++p;
  }
  line[length] = '\0';
  return length;
}

// A number sign opens a comment at the line start or after a blank, tab, vertical tab or form feed.
inline std::size_t comment_start(const char *line, std::size_t length) noexcept {
  for (const char *p = line; (p = static_cast<const char *>(std::memchr(p, '#', length - (p - line)))) != nullptr;
       ++p) {
    if (p == line || p[-1] == ' ' || p[-1] == '\t' || p[-1] == '\v' || p[-1] == '\f')
      return static_cast<std::size_t>(p - line);
  }
  return length;
}

// The key that the line in `line` sets, with its value cut in place into `value`; null when it sets none.
inline const Key *read_setting(char *line, std::size_t length, std::string_view &value) noexcept {
  const std::string_view content = trim(std::string_view(line, comment_start(line, length)));
  if (content.empty() || content.front() == '[' || content.front() == '#') return nullptr;
  const std::size_t eq = content.find('=');
  if (eq == std::string_view::npos) return nullptr;
  const std::string_view name = trim(content.substr(0, eq));
  const Key *key = name.empty() ? nullptr : find_key(name);
  if (key == nullptr) return nullptr;
  value = trim(content.substr(eq + 1));
  line[value.data() - line + value.size()] = '\0';  // the value ends the content, so it may be cut in place
  return key;
}

// Calls on_setting(key, value) for each line of `text` that sets a key, in order; `line` is the working
// buffer, and each value lies in it, ending in a NUL.
template <class OnSetting>
void for_each_setting(const char *text, char (&line)[AWG_IX_TEXT_SIZE], OnSetting &&on_setting) noexcept {
  for (const char *p = text;;) {
    const char *end = strchrnul(p, '\n');
    std::string_view value;
    if (const Key *key = read_setting(line, copy_line(p, end, line), value)) on_setting(*key, value);
    if (*end == '\0') break;
    p = end + 1;
  }
}

// For each row of `keys`, whether `text` sets that key, valid value or not.
inline std::array<bool, keys.size()> given_keys(const char *text) noexcept {
  std::array<bool, keys.size()> given{};
  char line[AWG_IX_TEXT_SIZE];
  for_each_setting(text, line, [&given](const Key &key, std::string_view) {
    given[static_cast<std::size_t>(&key - keys.data())] = true;
  });
  return given;
}

}  // namespace tq::awg
