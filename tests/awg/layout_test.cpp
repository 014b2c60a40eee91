/*
 * Fixes the byte layout of the shared records at compile time, then checks what a fresh record
 * holds and when a parse must leave it alone. Records are compared as raw memory, so bytes that no
 * test names count as well.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstddef>
#include <cstring>

#include "record_summary.h"

// Host programs share these records with the library by layout.
static_assert(sizeof(awg_hx_range) == 8 && offsetof(awg_hx_range, low) == 0 && offsetof(awg_hx_range, high) == 4);
static_assert(sizeof(awg_ix_token) == 8208);
static_assert(offsetof(awg_ix_token, type) == 0 && offsetof(awg_ix_token, hex) == 4);
// Type and hex end at byte 8197, so three bytes of padding bring byte_count to 8200.
static_assert(offsetof(awg_ix_token, byte_count) == 8200 && offsetof(awg_ix_token, number) == 8204);
static_assert(sizeof(((awg_ix_token *)nullptr)->hex) == 8193);
static_assert(offsetof(awg_stat, has_jc) == 0 && offsetof(awg_stat, has_s4) == 24);
static_assert(offsetof(awg_stat, has_h1) == 28 && offsetof(awg_stat, has_i1) == 44 && offsetof(awg_stat, has_i5) == 60);
// Seven number texts of 8 bytes each run from 64 to 120, where the ranges begin.
static_assert(offsetof(awg_stat, jc) == 64 && offsetof(awg_stat, jmin) == 72 && offsetof(awg_stat, s4) == 112);
static_assert(offsetof(awg_stat, h) == 120 && sizeof(((awg_stat *)nullptr)->h) == 32);
static_assert(offsetof(awg_stat, i1) == 152 && offsetof(awg_stat, i2) == 152 + 10240);
static_assert(offsetof(awg_stat, i5) == 152 + 4 * 10240);
static_assert(sizeof(awg_stat) == 152 + 5 * 10240);

TEST(AwgRecord, InitZeroesAllButTheProtocolHeaderTypes) {
  auto st = awgtest::new_record();
  // The fill makes a byte that the initialisation misses differ from the expected zero.
  std::memset(st.get(), 0xA5, sizeof *st);
  awg_stat_init(st.get());
  awg_stat expected;
  std::memset(&expected, 0, sizeof expected);
  // The ranges start as 1-1 to 4-4 although their has_ flags stay zero.
  for (uint32_t i = 0; i < 4; ++i) expected.h[i] = awg_hx_range{i + 1, i + 1};
  EXPECT_EQ(std::memcmp(st.get(), &expected, sizeof expected), 0);
  awg_stat_init(nullptr);
}

TEST(AwgRecord, ParseRefusesNullWithoutTouchingTheRecord) {
  auto st = awgtest::new_record();
  std::memset(st.get(), 0x5A, sizeof *st);
  EXPECT_EQ(awg_parse_validated_text(nullptr, st.get()), -1);
  // ASSERT stops at the first changed byte instead of reporting thousands.
  for (size_t i = 0; i < sizeof *st; ++i) ASSERT_EQ(reinterpret_cast<unsigned char *>(st.get())[i], 0x5A) << i;
  EXPECT_EQ(awg_parse_validated_text("Jc = 4", nullptr), -1);
}

TEST(AwgRecord, ParseStartsFromTheInitialState) {
  auto st = awgtest::new_record();
  // Sets a number, a range and a sequence first, so that leftovers would show after the second
  // parse.
  ASSERT_EQ(awg_parse_validated_text("Jc = 4\nH1 = 100\nI1 = <c>", st.get()), 0);
  ASSERT_EQ(awg_parse_validated_text("", st.get()), 0);
  auto fresh = awgtest::new_record();
  awg_stat_init(fresh.get());
  EXPECT_EQ(std::memcmp(st.get(), fresh.get(), sizeof *st), 0);
}
