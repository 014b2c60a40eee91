// Tables over the members of awg_stat, shared by the parser and the writer.
#pragma once

#include <tq-utils.h>

#include <array>
#include <cstddef>

namespace tq::awg {

// Most characters of one configuration line; the rest of a longer line is dropped.
inline constexpr std::size_t max_line_length = AWG_IX_TEXT_SIZE - 1;

struct NumberKey {
  int32_t awg_stat::*flag;
  char (awg_stat::*text)[AWG_NUMBER_TEXT_SIZE];
};
inline constexpr std::array<NumberKey, 7> number_keys = {{
    {&awg_stat::has_jc, &awg_stat::jc},
    {&awg_stat::has_jmin, &awg_stat::jmin},
    {&awg_stat::has_jmax, &awg_stat::jmax},
    {&awg_stat::has_s1, &awg_stat::s1},
    {&awg_stat::has_s2, &awg_stat::s2},
    {&awg_stat::has_s3, &awg_stat::s3},
    {&awg_stat::has_s4, &awg_stat::s4},
}};
enum NumberIndex : std::size_t { jc, jmin, jmax, s1, s2, s3, s4 };

inline constexpr std::array<int32_t awg_stat::*, 4> header_flags = {&awg_stat::has_h1, &awg_stat::has_h2,
                                                                    &awg_stat::has_h3, &awg_stat::has_h4};

struct SequenceKey {
  int32_t awg_stat::*flag;
  char (awg_stat::*text)[AWG_IX_TEXT_SIZE];
};
inline constexpr std::array<SequenceKey, 5> sequence_keys = {{
    {&awg_stat::has_i1, &awg_stat::i1},
    {&awg_stat::has_i2, &awg_stat::i2},
    {&awg_stat::has_i3, &awg_stat::i3},
    {&awg_stat::has_i4, &awg_stat::i4},
    {&awg_stat::has_i5, &awg_stat::i5},
}};

}  // namespace tq::awg
