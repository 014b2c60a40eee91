/*
 * AmneziaWG: obfuscation parameters of a tunnel -- the record, validated parsing of a settings
 * text, header-value ranges, init-packet tag sequences, and the configuration text.
 *
 * Pure functions of their arguments: safe from several threads, with distinct records.
 */
#ifndef TQ_UTILS_AWG_H
#define TQ_UTILS_AWG_H

#include "tq-utils/common.h"

TQ_BEGIN_DECLS

/**
 * AWG_NUMBER_TEXT_SIZE, AWG_IX_TEXT_SIZE, AWG_IX_HEX_DIGITS: sizes of the record's texts.
 * The decimal text of Jc, Jmin, Jmax, S1-S4 (7 characters and the NUL); one I1-I5 sequence in
 * normal form with its NUL; the most hexadecimal digits of one b tag.
 */
#define AWG_NUMBER_TEXT_SIZE 8
#define AWG_IX_TEXT_SIZE 10240
#define AWG_IX_HEX_DIGITS 8192

/**
 * awg_hx_range: one H1-H4 value as a closed range; a single value v is v-v.
 */
typedef struct awg_hx_range {
  uint32_t low;
  uint32_t high;
} awg_hx_range;

/**
 * awg_ix_token: one tag of an I1-I5 sequence.
 * type: 0 c, 1 t, 2 b, 3 r, 4 rc, 5 rd. hex: a b tag's digits in lower case without "0x"
 * (untouched for other tags); byte_count: half the digit count; number: the length of r, rc, rd.
 */
typedef struct awg_ix_token {
  int32_t type;
  char hex[AWG_IX_HEX_DIGITS + 1];
  uint32_t byte_count;
  int32_t number;
} awg_ix_token;

/**
 * awg_stat: the accepted settings of one tunnel.
 * A has_ flag of 1 goes with an accepted value; a dropped range is 0-0.
 */
typedef struct awg_stat {
  int32_t has_jc, has_jmin, has_jmax, has_s1, has_s2, has_s3, has_s4;
  int32_t has_h1, has_h2, has_h3, has_h4;
  int32_t has_i1, has_i2, has_i3, has_i4, has_i5;
  char jc[AWG_NUMBER_TEXT_SIZE], jmin[AWG_NUMBER_TEXT_SIZE], jmax[AWG_NUMBER_TEXT_SIZE];
  char s1[AWG_NUMBER_TEXT_SIZE], s2[AWG_NUMBER_TEXT_SIZE], s3[AWG_NUMBER_TEXT_SIZE], s4[AWG_NUMBER_TEXT_SIZE];
  awg_hx_range h[4]; /* H1 to H4 */
  char i1[AWG_IX_TEXT_SIZE], i2[AWG_IX_TEXT_SIZE], i3[AWG_IX_TEXT_SIZE], i4[AWG_IX_TEXT_SIZE], i5[AWG_IX_TEXT_SIZE];
} awg_stat;

/**
 * awg_stat_init: empties a record.
 * All flags 0, texts "", ranges H1-H4 1-1, 2-2, 3-3, 4-4. NULL is ignored.
 */
void awg_stat_init(awg_stat *st) TQ_NOEXCEPT;

/**
 * awg_parse_validated_text: the accepted settings of a "Key = value" text.
 * Reads every line (keys Jc, Jmin, Jmax, S1-S4, H1-H4, I1-I5; other lines ignored; a key given
 * twice keeps its last value) into a fresh record and drops what the rules refuse: Jc 1-128; Jmin
 * and Jmax 0-1279 with Jmin below Jmax (Jmin needs Jmax); S1 0-1132, S2 0-1188, S3 0-1216, S4 0-32,
 * S1 + 56 != S2; H1-H4 from 5 to 2147483647 with no two overlapping (else all four go); I1-I5 valid
 * sequences stored in normal form, each needing the ones before it. Returns 0 after the parse,
 * whatever was dropped; -1 for NULL (the record untouched). Works in bounded space.
 */
int awg_parse_validated_text(const char *text, awg_stat *st) TQ_NOEXCEPT;

/**
 * parse_amnezia_Hx: one H1-H4 value, "v" or "low-high" (decimal, 32-bit, low <= high).
 * 0 with both ends written, 1 on any fault (outputs untouched).
 */
int parse_amnezia_Hx(const char *text, uint32_t *low, uint32_t *high) TQ_NOEXCEPT;

/**
 * overlap_closed: 1 if two closed ranges share a number, else 0.
 */
int overlap_closed(awg_hx_range a, awg_hx_range b) TQ_NOEXCEPT;

/**
 * validate_Hx_no_overlap: 0 if no two of the four ranges h[0]-h[3] overlap, else -1.
 */
int validate_Hx_no_overlap(const awg_hx_range *h) TQ_NOEXCEPT;

/**
 * validate_IX_sequence: checks an init-packet tag sequence and splits it into tags.
 * Tags between angle brackets, white space around them only: <c>, <t>, <b 0xHEX> (2 to 8192
 * digits, an even number), <r N>, <rc N>, <rd N> (N 1 to 4096); names in any case. Returns 0 with
 * one element of tokens per tag and the count in *count; 1 when the sequence is invalid or more
 * than capacity tags (the count then unwritten).
 */
int validate_IX_sequence(const char *text, awg_ix_token *tokens, size_t *count, size_t capacity) TQ_NOEXCEPT;

/**
 * awg_stat_to_config_buffer: the configuration lines of a record.
 * One "Key = value" line per accepted setting, in the order Jc, Jmin, Jmax, S1-S4, H1-H4, I1-I5.
 * Returns the text's length (0 when nothing is accepted), or -1 for NULL, a size of 0, or a line
 * that does not fit (lines are written whole or not at all).
 */
int awg_stat_to_config_buffer(const awg_stat *st, char *buf, size_t size) TQ_NOEXCEPT;

TQ_END_DECLS

#endif /* TQ_UTILS_AWG_H */
