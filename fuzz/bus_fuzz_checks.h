// What must hold for the reply text of any bus message, shared by the bus fuzzers.
#pragma once

#include <jansson.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/bus_json.h"

namespace busfuzz {

[[noreturn]] inline void fail(const char *what, const std::string &a = {}, const std::string &b = {}) {
  std::fprintf(stderr, "%s\n--- first\n%s\n--- second\n%s\n", what, a.c_str(), b.c_str());
  std::abort();
}

struct Text {
  explicit Text(char *p) : s(p) {}
  ~Text() { std::free(s); }
  Text(const Text &) = delete;
  Text &operator=(const Text &) = delete;
  char *s;
};

// Nesting levels of containers, the outermost counting as one.
inline int depth(const json_t *v) {
  int inner = 0;
  if (json_is_object(v)) {
    const char *key;
    json_t *m;
    json_object_foreach(const_cast<json_t *>(v), key, m) inner = std::max(inner, depth(m));
  } else if (json_is_array(v)) {
    size_t i;
    json_t *m;
    json_array_foreach(v, i, m) inner = std::max(inner, depth(m));
  } else {
    return 0;
  }
  return inner + 1;
}

// A member without a name prints its value alone, which no JSON reader takes back.
inline bool has_empty_key(const json_t *v) {
  const char *key;
  json_t *m;
  size_t i;
  if (json_is_object(v)) {
    json_object_foreach(const_cast<json_t *>(v), key, m) if (key[0] == '\0' || has_empty_key(m)) return true;
  } else if (json_is_array(v)) {
    json_array_foreach(v, i, m) if (has_empty_key(m)) return true;
  }
  return false;
}

// `got` must be `want` as the message conversion keeps it: strings up to their first NUL and, when
// `printed`, numbers with a fraction as their six-decimal text reads back.
inline void expect_same(const json_t *want, const json_t *got, bool printed) {
  char *a = json_dumps(want, JSON_ENCODE_ANY | JSON_COMPACT);
  char *b = json_dumps(got, JSON_ENCODE_ANY | JSON_COMPACT);
  const std::string sa = a ? a : "?", sb = b ? b : "?";
  std::free(a);
  std::free(b);
  if (json_typeof(want) != json_typeof(got)) fail("type differs", sa, sb);
  switch (json_typeof(want)) {
    case JSON_OBJECT: {
      if (json_object_size(want) != json_object_size(got)) fail("member count differs", sa, sb);
      void *wi = json_object_iter(const_cast<json_t *>(want));
      void *gi = json_object_iter(const_cast<json_t *>(got));
      for (; wi != nullptr; wi = json_object_iter_next(const_cast<json_t *>(want), wi),
                            gi = json_object_iter_next(const_cast<json_t *>(got), gi)) {
        if (std::strcmp(json_object_iter_key(wi), json_object_iter_key(gi)) != 0) fail("member order or name differs", sa, sb);
        expect_same(json_object_iter_value(wi), json_object_iter_value(gi), printed);
      }
      break;
    }
    case JSON_ARRAY:
      if (json_array_size(want) != json_array_size(got)) fail("array length differs", sa, sb);
      for (size_t i = 0; i < json_array_size(want); ++i) expect_same(json_array_get(want, i), json_array_get(got, i), printed);
      break;
    case JSON_STRING:
      if (json_string_length(got) != std::strlen(json_string_value(want)) ||
          std::strcmp(json_string_value(want), json_string_value(got)) != 0)
        fail("string differs", sa, sb);
      break;
    case JSON_INTEGER:
      if (json_integer_value(want) != json_integer_value(got)) fail("integer differs", sa, sb);
      break;
    case JSON_REAL: {
      double w = json_real_value(want);
      if (printed) {
        char num[512];
        std::snprintf(num, sizeof num, "%lf", w);
        w = std::strtod(num, nullptr);
      }
      const double g = json_real_value(got);
      if (std::memcmp(&w, &g, sizeof w) != 0) fail("number differs", sa, sb);
      break;
    }
    default:
      break;
  }
}

// The multi-line layout rebuilt from the compact text: a line break and the level's TABs (at
// most 16) after every opening bracket and comma and before every closing bracket, ": " after a name.
inline std::string layout_of(const std::string &compact, int level) {
  std::string out;
  auto newline = [&](int l) {
    out.push_back('\n');
    out.append(static_cast<size_t>(std::min(l, 16)), '\t');
  };
  for (size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (c == '"') {
      const size_t start = i++;
      while (i < compact.size() && compact[i] != '"') i += compact[i] == '\\' ? 2 : 1;
      out.append(compact, start, i - start + 1);
    } else if (c == '{' || c == '[') {
      out.push_back(c);
      newline(++level);
    } else if (c == '}' || c == ']') {
      newline(--level);
      out.push_back(c);
    } else if (c == ',') {
      out.push_back(c);
      newline(level);
    } else if (c == ':') {
      out += ": ";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The short escapes for " \ BS LF TAB CR, \u00xx in lower-case hex only for the other control
// bytes, and nothing else escaped (not even '/').
inline void check_escape(const std::string &s, size_t at) {
  if (at < s.size() && std::strchr("\"\\bntr", s[at]) != nullptr && s[at] != '\0') return;
  const std::string u = s.substr(at, 5);
  const char *hex = "0123456789abcdef";
  if (u.size() == 5 && u.compare(0, 3, "u00") == 0 && (u[3] == '0' || u[3] == '1') && std::strchr(hex, u[4]) != nullptr &&
      u[4] != '\0') {
    const int byte = (u[3] - '0') * 16 + static_cast<int>(std::strchr(hex, u[4]) - hex);
    if (byte != '\b' && byte != '\n' && byte != '\t' && byte != '\r') return;
  }
  fail("escape outside the layout", s.substr(at > 8 ? at - 8 : 0, 24));
}

// No raw control byte anywhere, and nothing but tokens outside strings.
inline void check_compact_bytes(const std::string &compact) {
  bool in_string = false;
  for (size_t i = 0; i < compact.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(compact[i]);
    if (c < 0x20) fail("raw control byte in compact text", compact);
    if (in_string) {
      if (c == '\\') check_escape(compact, ++i);
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == ' ' || c >= 0x7f) {
      fail("stray byte outside strings", compact);
    } else if (c == '.') {  // a number with a fraction has exactly six decimals
      const size_t digits = compact.find_first_not_of("0123456789", i + 1);
      if ((digits == std::string::npos ? compact.size() : digits) - i - 1 != 6) fail("not six decimals", compact);
    }
  }
  if (in_string) fail("unterminated string", compact);
}

// Every form of `message` (an object) and how the compact one reads back; `indent` is one more
// nesting level to try the multi-line form at.
inline void check_formats(const json_t *message, int indent) {
  const Text compact(tq::bus::format_message(message, -1));
  if (compact.s == nullptr) fail("compact form failed");
  const std::string c = compact.s;
  check_compact_bytes(c);
  const Text other_negative(tq::bus::format_message(message, -1 - indent));
  if (other_negative.s == nullptr || c != other_negative.s) fail("negative indents differ", c);

  for (const int level : {0, indent}) {
    const Text pretty(tq::bus::format_message(message, level));
    if (pretty.s == nullptr) fail("multi-line form failed", c);
    const std::string want = layout_of(c, level);
    if (want != pretty.s) fail("multi-line layout", want, pretty.s);
  }

  if (has_empty_key(message)) return;
  tq::bus::JsonPtr again(json_loads(c.c_str(), 0, nullptr));
  if (!json_is_object(again.get())) fail("compact form does not read back", c);
  expect_same(message, again.get(), true);
  const Text twice(tq::bus::format_message(again.get(), -1));
  if (twice.s == nullptr || c != twice.s) fail("compact form not stable", c, twice.s ? twice.s : "");
}

}  // namespace busfuzz
