// Blob and blob-message attributes, the bus's binary encoding: a builder and a bounds-checked
// reader, for the bus server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tq::bus {

// Value types of blob-message attributes.
enum MsgType : unsigned {
  kUnspec = 0,
  kArray = 1,
  kTable = 2,
  kString = 3,
  kInt64 = 4,
  kInt32 = 5,
  kInt16 = 6,
  kBool = 7,
  kDouble = 8,
};

// Attribute ids of a bus message.
enum MsgAttr : unsigned {
  kAttrStatus = 1,
  kAttrObjPath = 2,
  kAttrObjId = 3,
  kAttrMethod = 4,
  kAttrObjType = 5,
  kAttrSignature = 6,
  kAttrData = 7,
  kAttrTarget = 8,
  kAttrNoReply = 10,
  kAttrUser = 12,
  kAttrGroup = 13,
  kAttrCount = 14,
};

// The bus daemon refuses larger messages, so neither side builds or reads one.
constexpr size_t kMaxMessage = 1u << 20;
// Containers nested deeper than the firmware's JSON reader takes (the message itself is level 1).
constexpr int kMaxDepth = 32;

// A message under construction. bytes() is the outer attribute (id 0) holding everything added.
class Blob {
 public:
  Blob();

  void put_u32(unsigned id, uint32_t value);
  void put_string(unsigned id, std::string_view value);
  void put_raw(unsigned id, std::string_view payload);
  size_t open_nested(unsigned id);
  // Attributes encoded elsewhere, padding included.
  void append(std::string_view attrs);

  void add_string(std::string_view name, std::string_view value);
  void add_int32(std::string_view name, int32_t value);
  void add_int64(std::string_view name, int64_t value);
  void add_bool(std::string_view name, bool value);
  void add_double(std::string_view name, double value);
  void add_null(std::string_view name);
  size_t open(std::string_view name, bool array);
  void close(size_t at);

  // The members added so far, without the outer attribute's header.
  std::string_view payload() const { return std::string_view(buf_).substr(4); }
  const std::string &bytes() const { return buf_; }
  bool fits() const { return buf_.size() <= kMaxMessage; }

 private:
  size_t begin(unsigned id, bool named, std::string_view name);
  void end(size_t at);
  void append_be(uint64_t value, int bytes);

  std::string buf_;
};

// One attribute inside a checked buffer.
struct Attr {
  const uint8_t *at = nullptr;
  size_t raw = 0;  // header and payload, without padding

  unsigned id() const { return (static_cast<unsigned>(at[0]) & 0x7f); }
  bool extended() const { return (at[0] & 0x80) != 0; }
  const uint8_t *data() const { return at + 4; }
  size_t len() const { return raw - 4; }
  uint32_t u32() const;
  // Blob-message view; valid only after check_member().
  const char *name() const { return reinterpret_cast<const char *>(at + 6); }
  const uint8_t *value() const;
  size_t value_len() const;
};

// Walks the attributes packed in [data, data + len).
class AttrList {
 public:
  AttrList(const uint8_t *data, size_t len) : pos_(data), rem_(len) {}
  explicit AttrList(const Attr &parent) : pos_(parent.data()), rem_(parent.len()) {}
  // False at the end, and at the first attribute whose length does not fit.
  bool next(Attr &out);

 private:
  const uint8_t *pos_;
  size_t rem_;
};

// The blob header of a buffer: the whole attribute's length, or 0 when `head` is not one.
size_t head_length(const uint8_t head[4]);

// A blob-message member: header, name and the payload its type needs.
bool check_member(const Attr &a, bool named);

// Checks every member of a blob-message list, nested ones too, against check_member() and the
// nesting limit (`depth` is the list's own level). Recursion is bounded by the limit.
bool check_members(const uint8_t *data, size_t len, bool named, int depth);

// The message's attributes by id (the last of each wins); one that does not hold the type the bus
// gives its id is left out, as the bus daemon leaves it out.
void parse_message(const uint8_t *data, size_t len, Attr (&out)[kAttrCount]);

// The string member `name` of a blob-message list, or NULL when there is none of that type.
const char *find_string(std::string_view members, const char *name);

}  // namespace tq::bus
