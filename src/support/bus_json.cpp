/*
 * Turns argument text into a checked JSON object, and JSON objects back into text of a fixed
 * layout. Parsing loads the text with jansson, then walks the tree, rejecting it when it nests too
 * deeply and shortening strings in place. Formatting runs one Writer over the tree: containers and
 * their elements call each other recursively and append to a single string, which is copied to
 * malloc'd memory for the caller at the end.
 */
#include "support/bus_json.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace tq::bus {

namespace {

// Deeper messages do not fit the firmware's parser.
constexpr int kMaxDepth = 31;
constexpr int kMaxTabs = 16;

// Checks the depth and cuts strings at an embedded NUL, as the blob conversion keeps C strings.
bool normalize(json_t *value, int depth) {
  if (json_is_object(value) || json_is_array(value)) {
    // The root object enters at depth 1, so a container at depth 31 still passes and one at depth
    // 32 rejects the whole message. Scalars are not counted.
    if (depth > kMaxDepth) return false;
    if (json_is_object(value)) {
      const char *key;
      json_t *member;
      json_object_foreach(value, key, member) {
        if (!normalize(member, depth + 1)) return false;
      }
    } else {
      size_t i;
      json_t *member;
      json_array_foreach(value, i, member) {
        if (!normalize(member, depth + 1)) return false;
      }
    }
  } else if (json_is_string(value)) {
    const char *s = json_string_value(value);
    const size_t cut = std::strlen(s);
    // A string of ab, NUL, cd has length 5 but strlen 2, so it is shortened to ab. The edit leaves
    // the parent's members in place, so the caller's foreach loop stays valid.
    if (cut != json_string_length(value) && json_string_setn_nocheck(value, s, cut) != 0) return false;
  }
  return true;
}

// Only the sign of indent_ matters here: negative means compact. The nesting itself travels in the
// level arguments.
class Writer {
 public:
  explicit Writer(int indent) : indent_(indent) {}

  void container(const json_t *value, int level) {
    const bool array = json_is_array(value);
    out_.push_back(array ? '[' : '{');
    bool first = true;
    if (array) {
      size_t i;
      json_t *member;
      json_array_foreach(value, i, member) {
        next(first, level + 1);
        element(member, level + 1);
      }
    } else {
      const char *key;
      json_t *member;
      // jansson's API takes a non-const object even for reading.
      json_object_foreach(const_cast<json_t *>(value), key, member) {
        next(first, level + 1);
        // An empty key is left out together with its colon, so the value stands alone.
        if (key[0] != '\0') {
          string(key);
          out_ += indent_ >= 0 ? ": " : ":";
        }
        element(member, level + 1);
      }
    }
    if (first) newline(level + 1);  // an empty container keeps its inner line
    newline(level);
    out_.push_back(array ? ']' : '}');
  }

  std::string &text() { return out_; }

 private:
  void next(bool &first, int level) {
    if (!first) out_.push_back(',');
    first = false;
    newline(level);
  }

  void newline(int level) {
    if (indent_ < 0) return;
    out_.push_back('\n');
    // Deeper lines still break but stop moving right: level 20 gets 16 tabs.
    out_.append(static_cast<size_t>(level < kMaxTabs ? level : kMaxTabs), '\t');
  }

  void element(const json_t *value, int level) {
    char num[64];
    switch (json_typeof(value)) {
      case JSON_OBJECT:
      case JSON_ARRAY:
        container(value, level);
        break;
      case JSON_STRING:
        string(json_string_value(value));
        break;
      case JSON_INTEGER:
        std::snprintf(num, sizeof num, "%" JSON_INTEGER_FORMAT, json_integer_value(value));
        out_ += num;
        break;
      case JSON_REAL:
        out_ += real(json_real_value(value));
        break;
      case JSON_TRUE:
        out_ += "true";
        break;
      case JSON_FALSE:
        out_ += "false";
        break;
      case JSON_NULL:
        out_ += "null";
        break;
    }
  }

  // The first snprintf only measures, the second writes. 1.5 comes out as 1.500000, since %lf
  // keeps six decimals.
  static std::string real(double d) {
    const int n = std::snprintf(nullptr, 0, "%lf", d);  // up to ~320 digits for large values
    std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) std::snprintf(s.data(), s.size() + 1, "%lf", d);
    return s;
  }

  void string(const char *s) {
    out_.push_back('"');
    for (; *s; ++s) {
      // Unsigned, because a UTF-8 byte such as 0xC3 could be negative as a plain char and would
      // then pass the c < 0x20 test and be escaped.
      const unsigned char c = static_cast<unsigned char>(*s);
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\n': out_ += "\\n"; break;
        case '\t': out_ += "\\t"; break;
        case '\r': out_ += "\\r"; break;
        default:
          if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out_ += esc;
          } else {
            out_.push_back(static_cast<char>(c));  // DEL and UTF-8 pass through raw
          }
      }
    }
    out_.push_back('"');
  }

  int indent_;
  std::string out_;
};

}  // namespace

JsonPtr parse_message(const char *text) noexcept {
  if (text == nullptr) return nullptr;
  JsonPtr value(json_loads(text, JSON_DISABLE_EOF_CHECK | JSON_ALLOW_NUL, nullptr));
  if (!json_is_object(value.get()) || !normalize(value.get(), 1)) return nullptr;
  return value;
}

char *format_message(const json_t *message, int indent) noexcept {
  if (!json_is_object(message)) return nullptr;
  // The function is noexcept, so a bad_alloc from the growing string must be caught here or it
  // would end the process.
  try {
    Writer w(indent);
    w.container(message, indent < 0 ? 0 : indent);
    return strdup(w.text().c_str());
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

}  // namespace tq::bus
