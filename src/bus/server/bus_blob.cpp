#include "bus/server/bus_blob.h"

#include <cstring>

namespace tq::bus {

namespace {

constexpr uint32_t kExtended = 0x80000000u;

size_t padded(size_t n) { return (n + 3) & ~size_t{3}; }

uint32_t be32(const uint8_t *p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The blob-message header: 16-bit name length, the name, a NUL, padded to four bytes.
size_t member_header(size_t namelen) { return padded(2 + namelen + 1); }

}  // namespace

Blob::Blob() {
  buf_.assign(4, '\0');
  end(0);
}

void Blob::append_be(uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) buf_.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

size_t Blob::begin(unsigned id, bool named, std::string_view name) {
  const size_t at = buf_.size();
  append_be((named ? kExtended : 0) | (uint32_t{id & 0x7f} << 24), 4);
  if (named) {
    const size_t namelen = name.size() > 0xffff ? 0xffff : name.size();
    append_be(namelen, 2);
    buf_.append(name.substr(0, namelen));
    buf_.append(member_header(namelen) - 2 - namelen, '\0');
  }
  return at;
}

// Writes the attribute's length and pads the buffer; the outer attribute grows by the padded size.
void Blob::end(size_t at) {
  const size_t raw = buf_.size() - at;
  const uint32_t head = (be32(reinterpret_cast<const uint8_t *>(buf_.data() + at)) & 0xff000000u) |
                        static_cast<uint32_t>(raw & 0x00ffffff);
  for (int i = 0; i < 4; ++i) buf_[at + static_cast<size_t>(i)] = static_cast<char>(head >> (24 - 8 * i));
  buf_.append(padded(buf_.size()) - buf_.size(), '\0');
  if (at != 0) {
    const size_t outer = buf_.size();
    for (int i = 1; i < 4; ++i) buf_[static_cast<size_t>(i)] = static_cast<char>((outer & 0x00ffffff) >> (24 - 8 * i));
  }
}

void Blob::put_u32(unsigned id, uint32_t value) {
  const size_t at = begin(id, false, {});
  append_be(value, 4);
  end(at);
}

void Blob::put_string(unsigned id, std::string_view value) {
  const size_t at = begin(id, false, {});
  buf_.append(value.substr(0, value.find('\0')));
  buf_.push_back('\0');
  end(at);
}

void Blob::put_raw(unsigned id, std::string_view payload) {
  const size_t at = begin(id, false, {});
  buf_.append(payload);
  end(at);
}

size_t Blob::open_nested(unsigned id) { return begin(id, false, {}); }

void Blob::append(std::string_view attrs) {
  buf_.append(attrs);
  end(0);
}

void Blob::add_string(std::string_view name, std::string_view value) {
  const size_t at = begin(kString, true, name);
  buf_.append(value.substr(0, value.find('\0')));  // the value is a C string on the other side
  buf_.push_back('\0');
  end(at);
}

void Blob::add_int32(std::string_view name, int32_t value) {
  const size_t at = begin(kInt32, true, name);
  append_be(static_cast<uint32_t>(value), 4);
  end(at);
}

void Blob::add_int64(std::string_view name, int64_t value) {
  const size_t at = begin(kInt64, true, name);
  append_be(static_cast<uint64_t>(value), 8);
  end(at);
}

void Blob::add_bool(std::string_view name, bool value) {
  const size_t at = begin(kBool, true, name);
  buf_.push_back(value ? '\1' : '\0');
  end(at);
}

void Blob::add_double(std::string_view name, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const size_t at = begin(kDouble, true, name);
  append_be(bits, 8);
  end(at);
}

void Blob::add_null(std::string_view name) { end(begin(kUnspec, true, name)); }

size_t Blob::open(std::string_view name, bool array) { return begin(array ? kArray : kTable, true, name); }

void Blob::close(size_t at) { end(at); }

uint32_t Attr::u32() const { return be32(data()); }

const uint8_t *Attr::value() const {
  return extended() ? data() + member_header((size_t{at[4]} << 8) | at[5]) : data();
}

size_t Attr::value_len() const { return len() - static_cast<size_t>(value() - data()); }

bool AttrList::next(Attr &out) {
  if (rem_ < 4) return false;
  const size_t raw = be32(pos_) & 0x00ffffff;
  if (raw < 4 || padded(raw) > rem_) return false;
  out.at = pos_;
  out.raw = raw;
  pos_ += padded(raw);
  rem_ -= padded(raw);
  return true;
}

size_t head_length(const uint8_t head[4]) {
  const size_t raw = be32(head) & 0x00ffffff;
  return raw < 4 ? 0 : raw;
}

bool check_member(const Attr &a, bool named) {
  if (!a.extended()) return !named;
  if (a.len() < 2) return false;
  const size_t namelen = (size_t{a.at[4]} << 8) | a.at[5];
  if (named && namelen == 0) return false;
  if (a.len() < member_header(namelen) || a.data()[2 + namelen] != 0) return false;
  const size_t n = a.value_len();
  switch (a.id()) {
    case kUnspec:
    case kArray:
    case kTable:
      return true;
    case kString:
      return n >= 1 && a.value()[n - 1] == 0;
    case kInt64:
    case kDouble:
      return n == 8;
    case kInt32:
      return n == 4;
    case kInt16:
      return n == 2;
    case kBool:
      return n == 1;
    default:
      return false;
  }
}

bool check_members(const uint8_t *data, size_t len, bool named, int depth) {
  if (depth > kMaxDepth) return false;
  AttrList list(data, len);
  Attr a;
  size_t seen = 0;
  while (list.next(a)) {
    seen += (a.raw + 3) & ~size_t{3};
    if (!a.extended() || !check_member(a, named)) return false;
    if ((a.id() == kTable || a.id() == kArray) && !check_members(a.value(), a.value_len(), named, depth + 1))
      return false;
  }
  return seen == len;
}

void parse_message(const uint8_t *data, size_t len, Attr (&out)[kAttrCount]) {
  for (Attr &a : out) a = Attr{};
  AttrList list(data, len);
  for (Attr a; list.next(a);) {
    const unsigned id = a.id();
    if (id >= kAttrCount) continue;
    const bool number = id == kAttrStatus || id == kAttrObjId || id == kAttrObjType;
    const bool text = id == kAttrObjPath || id == kAttrMethod || id == kAttrUser || id == kAttrGroup;
    if (number && a.len() != 4) continue;
    if (text && (a.len() < 1 || a.data()[a.len() - 1] != 0)) continue;
    out[id] = a;
  }
}

const char *find_string(std::string_view members, const char *name) {
  AttrList list(reinterpret_cast<const uint8_t *>(members.data()), members.size());
  for (Attr a; list.next(a);) {
    if (a.id() == kString && check_member(a, true) && std::strcmp(a.name(), name) == 0)
      return reinterpret_cast<const char *>(a.value());
  }
  return nullptr;
}

}  // namespace tq::bus
