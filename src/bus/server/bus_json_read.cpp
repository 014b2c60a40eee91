// The argument reader: lenient JSON, as the firmware's parser takes it, into blob-message members.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bus/server/bus_json.h"

namespace tq::bus {

namespace {

struct Node {
  enum Kind { kObject, kArray, kString, kInt, kDouble, kBool, kNull } kind = kNull;
  std::string name;  // member name, cut at a NUL
  std::string text;
  int64_t i = 0;
  double d = 0;
  std::vector<Node> kids;
};

bool ieq(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    char c = text[at + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[k]) return false;
  }
  return true;
}

void put_utf8(std::string &out, uint32_t cp) {
  const int tail = cp < 0x80 ? 0 : cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
  static constexpr unsigned char kLead[] = {0x00, 0xc0, 0xe0, 0xf0};
  out.push_back(static_cast<char>(kLead[tail] | (cp >> (6 * tail))));
  for (int k = tail - 1; k >= 0; --k) out.push_back(static_cast<char>(0x80 | ((cp >> (6 * k)) & 0x3f)));
}

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  bool object(Node &out) {
    if (!skip()) return false;
    if (value(out, 1)) return out.kind == Node::kObject && trailer();
    // Text that ends in a comment right after a nested object gives that object, as the parser
    // hands out the last value it completed.
    if (!salvage_) return false;
    out = std::move(*salvage_);
    return true;
  }

 private:
  bool at_end() const { return p_ >= s_.size(); }

  // Where a block comment ends: at a '/' after a '*', where that '*' does not itself follow a '*'
  // counted so ("**/" closes none, "***/" does), as the firmware parser's comment states go.
  size_t block_end(size_t from) const {
    bool star = false;
    for (size_t i = from; i < s_.size(); ++i) {
      if (star && s_[i] == '/') return i + 1;
      star = !star && s_[i] == '*';
    }
    return std::string_view::npos;
  }

  // Blanks and both comment forms; false at the end of the text or in a broken comment.
  bool skip() {
    while (!at_end()) {
      const char c = s_[p_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++p_;
      } else if (c == '/' && p_ + 1 < s_.size() && s_[p_ + 1] == '*') {
        const size_t end = block_end(p_ + 2);
        if (end == std::string_view::npos) return in_comment_ = true, false;
        p_ = end;
      } else if (c == '/' && p_ + 1 < s_.size() && s_[p_ + 1] == '/') {
        const size_t end = s_.find('\n', p_ + 2);
        if (end == std::string_view::npos) return in_comment_ = true, false;
        p_ = end + 1;
      } else {
        return true;
      }
    }
    return false;
  }

  // After the object the parser still reads blanks and comments: text that ends inside a comment
  // is fine, a '/' that starts none is not, anything else ends the reading.
  bool trailer() { return !skip() || s_[p_] != '/'; }

  bool value(Node &out, int depth) {
    if (!skip()) return false;
    const char c = s_[p_];
    if (c == '{' || c == '[') return container(out, depth, c == '{');
    if (c == '"' || c == '\'') {
      out.kind = Node::kString;
      return string(out.text);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return number(out);
    struct Word {
      std::string_view word;
      Node::Kind kind;
      double d;
      bool b;
    };
    static constexpr Word kWords[] = {
        {"true", Node::kBool, 0, true},
        {"false", Node::kBool, 0, false},
        {"null", Node::kNull, 0, false},
        {"nan", Node::kDouble, std::numeric_limits<double>::quiet_NaN(), false},
        {"infinity", Node::kDouble, std::numeric_limits<double>::infinity(), false},
    };
    for (const Word &w : kWords) {
      if (!ieq(s_, p_, w.word)) continue;
      p_ += w.word.size();
      out.kind = w.kind;
      out.d = w.d;
      out.i = w.b ? 1 : 0;
      return true;
    }
    return false;
  }

  bool container(Node &out, int depth, bool is_object) {
    if (depth > kMaxDepth) return false;
    out.kind = is_object ? Node::kObject : Node::kArray;
    const char close = is_object ? '}' : ']';
    std::unordered_map<std::string, size_t> index;  // the last value of a name wins, at its first place
    ++p_;
    if (!skip()) return false;
    if (s_[p_] == close) return ++p_, true;
    for (;;) {
      Node kid;
      if (is_object) {
        if (s_[p_] != '"' && s_[p_] != '\'') return false;
        if (!string(kid.name)) return false;
        kid.name.resize(std::strlen(kid.name.c_str()));
        if (!skip() || s_[p_] != ':') return false;
        ++p_;
      }
      if (!value(kid, depth + 1)) return false;
      if (!skip()) {
        if (in_comment_ && kid.kind == Node::kObject) salvage_ = std::make_unique<Node>(std::move(kid));
        return false;
      }
      const auto [it, added] =
          is_object ? index.try_emplace(kid.name, out.kids.size()) : std::make_pair(index.end(), true);
      if (added)
        out.kids.push_back(std::move(kid));
      else
        out.kids[it->second] = std::move(kid);
      if (s_[p_] == close) return ++p_, true;
      if (s_[p_] != ',') return false;
      ++p_;
      if (!skip()) return false;
      if (s_[p_] == close) return ++p_, true;  // a trailing comma is taken
    }
  }

  bool hex4(uint32_t &out) {
    if (s_.size() - p_ < 4) return false;
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[p_++];
      out <<= 4;
      if (c >= '0' && c <= '9')
        out |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        out |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        out |= static_cast<uint32_t>(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }

  // A surrogate that is not half of a pair becomes U+FFFD.
  bool unicode(std::string &out) {
    uint32_t cp;
    if (!hex4(cp)) return false;
    if (cp >= 0xd800 && cp <= 0xdbff && s_.size() - p_ >= 6 && s_[p_] == '\\' && s_[p_ + 1] == 'u') {
      const size_t back = p_;
      p_ += 2;
      uint32_t low;
      if (!hex4(low)) return false;
      if (low >= 0xdc00 && low <= 0xdfff) {
        put_utf8(out, 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00));
        return true;
      }
      p_ = back;
    }
    put_utf8(out, cp >= 0xd800 && cp <= 0xdfff ? 0xfffd : cp);
    return true;
  }

  bool string(std::string &out) {
    const char quote = s_[p_++];
    for (;;) {
      if (at_end()) return false;
      const char c = s_[p_++];
      if (c == quote) return true;
      if (c != '\\') {
        out.push_back(c);  // raw control bytes and invalid UTF-8 are kept
        continue;
      }
      if (at_end()) return false;
      const char e = s_[p_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out.push_back(e);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u':
          if (!unicode(out)) return false;
          break;
        default:
          return false;
      }
    }
  }

  // The firmware parser's number: digits, one '.', one exponent, a sign first, after the '.' and
  // after the exponent; then trailing exponent letters and signs are dropped ("1e+" is 1.0).
  bool number(Node &out) {
    const size_t start = p_;
    if (s_[p_] == '-' && ieq(s_, p_ + 1, "infinity")) {
      p_ += 9;
      out.kind = Node::kDouble;
      out.d = -std::numeric_limits<double>::infinity();
      return true;
    }
    bool real = false, exponent = false, minus_ok = true, plus_ok = false;
    for (; !at_end(); ++p_) {
      const char c = s_[p_];
      const bool e = c == 'e' || c == 'E';
      if (!((c >= '0' && c <= '9') || (!exponent && e) || (minus_ok && c == '-') || (plus_ok && c == '+') ||
            (!real && c == '.')))
        break;
      minus_ok = plus_ok = c == '.' || e;
      real = real || c == '.' || e;
      exponent = exponent || e;
    }
    std::string text(s_.substr(start, p_ - start));
    while (text.size() > 1 && std::strchr("eE+-", text.back()) != nullptr) text.pop_back();
    char *end = nullptr;
    if (real) {
      out.kind = Node::kDouble;
      out.d = std::strtod(text.c_str(), &end);
    } else {
      out.kind = Node::kInt;
      out.i = std::strtoll(text.c_str(), &end, 10);  // clamps to the 64-bit range
    }
    return end != text.c_str() && *end == '\0';
  }

  std::string_view s_;
  size_t p_ = 0;
  bool in_comment_ = false;  // the text ended inside a comment
  std::unique_ptr<Node> salvage_;
};

void emit(const Node &n, Blob &out) {
  switch (n.kind) {
    case Node::kObject:
    case Node::kArray: {
      const size_t at = out.open(n.name, n.kind == Node::kArray);
      for (const Node &kid : n.kids) emit(kid, out);
      out.close(at);
      break;
    }
    case Node::kString:
      out.add_string(n.name, n.text);
      break;
    case Node::kInt:
      if (n.i >= INT32_MIN && n.i <= INT32_MAX)
        out.add_int32(n.name, static_cast<int32_t>(n.i));
      else
        out.add_int64(n.name, n.i);
      break;
    case Node::kDouble:
      out.add_double(n.name, n.d);
      break;
    case Node::kBool:
      out.add_bool(n.name, n.i != 0);
      break;
    case Node::kNull:
      out.add_null(n.name);
      break;
  }
}

}  // namespace

bool read_arguments(const char *text, Blob &out) {
  if (text == nullptr) return false;
  try {
    Node top;
    if (!Reader(text).object(top)) return false;
    for (const Node &kid : top.kids) emit(kid, out);
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace tq::bus
