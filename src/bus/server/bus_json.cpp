// The reply text: blob-message members printed as the firmware's formatter prints them.
#include "bus/server/bus_json.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

namespace tq::bus {

namespace {

constexpr int kMaxTabs = 16;

uint64_t be(const uint8_t *p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

class Writer {
 public:
  explicit Writer(int indent) : pretty_(indent >= 0), level_(indent < 0 ? 0 : indent) {}

  // Recursion is bounded: the members were checked against the nesting limit first.
  void list(const uint8_t *data, size_t len, bool array) {
    out_.push_back(array ? '[' : '{');
    ++level_;
    newline();
    AttrList members(data, len);
    Attr a;
    for (bool first = true; members.next(a); first = false) {
      if (!first) {
        out_.push_back(',');
        newline();
      }
      element(a, array);
    }
    --level_;
    newline();
    out_.push_back(array ? ']' : '}');
  }

  std::string &text() { return out_; }

 private:
  void newline() {
    if (!pretty_) return;
    out_.push_back('\n');
    out_.append(static_cast<size_t>(level_ < kMaxTabs ? level_ : kMaxTabs), '\t');
  }

  void element(const Attr &a, bool without_name) {
    if (!without_name && a.name()[0] != '\0') {
      string(a.name());
      out_ += pretty_ ? ": " : ":";
    }
    const uint8_t *v = a.value();
    char num[32];
    switch (a.id()) {
      case kUnspec:
        out_ += "null";
        return;
      case kBool:
        out_ += v[0] != 0 ? "true" : "false";
        return;
      case kInt16:
        std::snprintf(num, sizeof num, "%" PRId16, static_cast<int16_t>(be(v, 2)));
        break;
      case kInt32:
        std::snprintf(num, sizeof num, "%" PRId32, static_cast<int32_t>(be(v, 4)));
        break;
      case kInt64:
        std::snprintf(num, sizeof num, "%" PRId64, static_cast<int64_t>(be(v, 8)));
        break;
      case kDouble:
        real(be(v, 8));
        return;
      case kString:
        string(reinterpret_cast<const char *>(v));
        return;
      case kArray:
      case kTable:
        list(v, a.value_len(), a.id() == kArray);
        return;
      default:
        return;
    }
    out_ += num;
  }

  void real(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // The firmware's formatter prints into 317 bytes, which cuts the last digits of a negative
    // double beyond -1e307; every transport prints the same text.
    char buf[317];
    std::snprintf(buf, sizeof buf, "%lf", d);
    out_ += buf;
  }

  void string(const char *s) {
    out_.push_back('"');
    for (; *s; ++s) {
      const unsigned char c = static_cast<unsigned char>(*s);
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\t':
          out_ += "\\t";
          break;
        case '\r':
          out_ += "\\r";
          break;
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

  bool pretty_;
  int level_;
  std::string out_;
};

}  // namespace

std::string format_members(const uint8_t *data, size_t len, int indent) {
  if (!check_members(data, len, false, 1)) return {};
  try {
    Writer w(indent);
    w.list(data, len, false);
    return std::move(w.text());
  } catch (const std::bad_alloc &) {
    return {};
  }
}

}  // namespace tq::bus
