// Tag sequences of I1 to I5: one reader for the checker and the normaliser.
#pragma once

#include <cstddef>
#include <string_view>

namespace tq::awg {

enum TagType : int { tag_c = 0, tag_t = 1, tag_b = 2, tag_r = 3, tag_rc = 4, tag_rd = 5 };

// One tag as read, pointing into the sequence text (digits of a b tag as written, case kept).
struct Tag {
  TagType type = tag_c;
  std::string_view hex;
  int number = 0;
};

enum class TagScan { tag, end, invalid };

// Reads the tag at `p` after white space and moves `p` past it; `end` when only white space is left.
TagScan next_tag(const char *&p, Tag &tag) noexcept;

// Most tags a stored sequence may hold.
inline constexpr std::size_t max_sequence_tags = 64;

}  // namespace tq::awg

// The sequence rewritten as its tags in normal form; 0, or -1 for an invalid or empty sequence or one that
// does not fit. Works one tag at a time, so it needs no working area beyond `out`.
int normalize_IX_sequence(const char *text, char *out, std::size_t size) noexcept;
