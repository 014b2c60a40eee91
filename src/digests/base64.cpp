#include <tq-utils.h>

#include <array>
#include <bit>
#include <climits>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every 12-bit value as its two characters: two look-ups per three source bytes. Filled on the
// first encode, not stored: 8 KB less flash for a few microseconds once per process.
struct PairTable {
  char text[2 * 4096];
  PairTable() noexcept {
    for (int v = 0; v < 4096; ++v) {
      text[2 * v] = kAlphabet[v >> 6];
      text[2 * v + 1] = kAlphabet[v & 63];
    }
  }
};

const char *pair_table() noexcept {
  static const PairTable table;
  return table.text;
}

// Character classes for the careful reader.
constexpr unsigned char kSpace = 0x40, kPad = 0x41, kInvalid = 0x42;
constexpr auto kClass = [] {
  std::array<unsigned char, 256> t{};
  t.fill(kInvalid);
  for (int v = 0; v < 64; ++v) t[static_cast<unsigned char>(kAlphabet[v])] = static_cast<unsigned char>(v);
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[c] = kSpace;
  t['='] = kPad;
  return t;
}();

// The six bits of a character already in place for its position in a group of four; anything
// outside the alphabet sets bit 24, so one test per group tells whether the fast path may take it.
constexpr uint32_t kNotData = 1u << 24;
template <int Shift>
constexpr auto make_placed() {
  std::array<uint32_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = kClass[c] < 64 ? uint32_t{kClass[c]} << Shift : kNotData;
  return t;
}
constexpr auto kPlaced0 = make_placed<18>();
constexpr auto kPlaced1 = make_placed<12>();
constexpr auto kPlaced2 = make_placed<6>();
constexpr auto kPlaced3 = make_placed<0>();

inline uint32_t group_bits(const unsigned char *s) {
  return kPlaced0[s[0]] | kPlaced1[s[1]] | kPlaced2[s[2]] | kPlaced3[s[3]];
}

// The group's three bytes and one more, in one store.
inline void store_group4(unsigned char *out, uint32_t v) {
  uint32_t word = v << 8;
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
  std::memcpy(out, &word, 4);
}

void encode_group(const char *pairs, uint32_t v, char *out) {
  std::memcpy(out, &pairs[2 * (v >> 12)], 2);
  std::memcpy(out + 2, &pairs[2 * (v & 0xfff)], 2);
}

// Whole groups of three bytes. The table is never the output: told so, the compiler need not
// order each group's table loads after the last group's stores.
char *encode_groups(const char *__restrict pairs, const unsigned char *s, size_t n, char *__restrict o) {
  for (size_t g = 0; g < n; ++g, s += 3, o += 4)
    encode_group(pairs, uint32_t{s[0]} << 16 | uint32_t{s[1]} << 8 | s[2], o);
  return o;
}

// Pairs of whole groups of four alphabet characters, up to `pairs` of them; returns how many were
// taken (it stops before a group with anything else). Each pair stores 3 + 4 bytes, the last of
// which the next pair (or the careful reader) overwrites.
template <bool Store>
size_t decode_pairs(const unsigned char *s, size_t pairs, unsigned char *out) {
  size_t k = 0;
  for (; k < pairs; ++k, s += 8, out += 6) {
    const uint32_t v = group_bits(s), u = group_bits(s + 4);
    if ((v | u) & kNotData) break;
    if constexpr (Store) {
      store_group4(out, v);
      store_group4(out + 3, u);
    }
  }
  return k;
}

}  // namespace

extern "C" int tq_b64_encode(const void *src, size_t length, char *out, size_t size) noexcept {
  if (out == nullptr || (src == nullptr && length != 0)) return -1;
  const auto *s = static_cast<const unsigned char *>(src);
  const size_t groups = length / 3, rest = length % 3;
  // Encode what fits, so a short buffer ends as if checked group by group.
  const size_t fit = size / 4;
  const size_t n = groups < fit ? groups : fit;
  const char *pairs = pair_table();
  char *o = encode_groups(pairs, s, n, out);
  s += 3 * n;
  if (n < groups) return -1;
  if (rest != 0) {
    if (size - (o - out) < 4) return -1;
    const uint32_t v = uint32_t{s[0]} << 16 | (rest == 2 ? uint32_t{s[1]} << 8 : 0);
    encode_group(pairs, v, o);
    if (rest == 1) o[2] = '=';
    o[3] = '=';
    o += 4;
  }
  const size_t text = static_cast<size_t>(o - out);
  if (text >= size || text > INT_MAX) return -1;
  *o = '\0';
  return static_cast<int>(text);
}

extern "C" int tq_b64_decode(const char *src, unsigned char *out, size_t size) noexcept {
  if (src == nullptr) return -1;
  const auto *s = reinterpret_cast<const unsigned char *>(src);
  const size_t n = std::strlen(src);
  size_t i = 0, pos = 0;
  int state = 0;      // characters taken from the current group
  uint32_t bits = 0;  // bits of the group not yet stored as a whole byte
  for (;;) {
    if (state == 0) {
      // The pair count is settled up front, so the loop tests one counter: pair j needs 8 bytes of
      // room from pos + 6j.
      const size_t room = out == nullptr ? SIZE_MAX : size;
      size_t pairs = (n - i) / 8;
      if (pos > room || room - pos < 8) {
        pairs = 0;
      } else if (room - pos - 2 < 6 * pairs) {  // divides only when short (many CPUs lack divide)
        pairs = (room - pos - 2) / 6;
      }
      const size_t taken =
          out == nullptr ? decode_pairs<false>(s + i, pairs, nullptr) : decode_pairs<true>(s + i, pairs, out + pos);
      i += 8 * taken;
      pos += 6 * taken;
      while (n - i >= 4 && pos <= room && room - pos >= 3) {
        const uint32_t v = group_bits(s + i);
        if (v & kNotData) break;
        if (out != nullptr) {
          out[pos] = static_cast<unsigned char>(v >> 16);
          out[pos + 1] = static_cast<unsigned char>(v >> 8);
          out[pos + 2] = static_cast<unsigned char>(v);
        }
        i += 4;
        pos += 3;
      }
    }
    if (i == n) break;
    const unsigned char cls = kClass[s[i++]];
    if (cls == kSpace) continue;
    if (cls == kInvalid) return -1;
    if (cls == kPad) {
      if (state < 2) return -1;
      if (state == 2) {
        while (i < n && kClass[s[i]] == kSpace) ++i;
        if (i == n || s[i] != '=') return -1;
        ++i;
      }
      for (; i < n; ++i) {
        if (kClass[s[i]] != kSpace) return -1;
      }
      // Bits carried past the last whole byte would give a second encoding of the same bytes.
      if (bits != 0) return -1;
      state = 0;
      break;
    }
    // One character of a group: complete a byte when 8 bits are in hand.
    if (out != nullptr && pos >= size) return -1;
    switch (state) {
      case 0:
        bits = cls;
        state = 1;
        continue;
      case 1:
        bits = bits << 6 | cls;
        if (out != nullptr) out[pos] = static_cast<unsigned char>(bits >> 4);
        bits &= 0x0f;
        state = 2;
        break;
      case 2:
        bits = bits << 6 | cls;
        if (out != nullptr) out[pos] = static_cast<unsigned char>(bits >> 2);
        bits &= 0x03;
        state = 3;
        break;
      default:
        bits = bits << 6 | cls;
        if (out != nullptr) out[pos] = static_cast<unsigned char>(bits);
        bits = 0;
        state = 0;
        break;
    }
    ++pos;
  }
  if (state != 0) return -1;
  if (pos > INT_MAX) return -1;
  if (out != nullptr && pos < size) out[pos] = '\0';
  return static_cast<int>(pos);
}
