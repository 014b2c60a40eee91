/*
 * libtq-utils: board identity and per-model operations for the router firmware.
 *
 * Plain C interface (C99). Buffers passed with a size are never written past that size; heap
 * results are released by the caller with free(). Each family below keeps its own block.
 */
#ifndef TQ_UTILS_H
#define TQ_UTILS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define TQ_NOEXCEPT noexcept
extern "C" {
#else
#define TQ_NOEXCEPT
#endif

/* The library builds with hidden visibility; what this header declares is its interface. */
#if defined(__GNUC__)
#pragma GCC visibility push(default)
#endif

/* jansson's own declaration; include <jansson.h> to build values. */
typedef struct json_t json_t;

/* ---- foundation: error codes and their messages ---------------------------------------- */
extern const char *const err_msg[306];
const char *gen_err_msg(int code) TQ_NOEXCEPT;
int check_vpn_conflict(void) TQ_NOEXCEPT;
/* ---- end foundation: errors ---- */

/* ---- foundation: file helpers --------------------------------------------------------- */
int read_file_oneline(const char *path, char *buf, int size) TQ_NOEXCEPT;
int read_file_line(const char *path, char *buf, int size, int line) TQ_NOEXCEPT;
int read_file(const char *path, char *buf, size_t size) TQ_NOEXCEPT;
char *read_file_malloc(const char *path) TQ_NOEXCEPT;
int write_file(const char *path, const void *data, size_t size) TQ_NOEXCEPT;
int check_file_is_exist(const char *path) TQ_NOEXCEPT;
int read_number_of_files(const char *path) TQ_NOEXCEPT;
/* ---- end foundation: files ---- */

/* ---- foundation: string helpers ------------------------------------------------------- */
/* ---- end foundation: strings ---- */

/* ---- foundation: human-readable formatting -------------------------------------------- */
/* ---- end foundation: formatting ---- */

/* ---- execution: programs with a time limit, shell capture, processes ------------------ */
/* ---- end execution ---- */

/* ---- device: hardware identity, overrides first, then /proc/tq-hw-info ---------------- */
const char *tq_get_model(void) TQ_NOEXCEPT;
int read_tq_mac(char *buf, int size) TQ_NOEXCEPT;
int read_tq_sn(char *buf, int size) TQ_NOEXCEPT;
int read_tq_sn_bak(char *buf, int size) TQ_NOEXCEPT;
int read_tq_ddns(char *buf, int size) TQ_NOEXCEPT;
int read_tq_country_code(char *buf, int size) TQ_NOEXCEPT;
int read_tq_submodel(char *buf, int size) TQ_NOEXCEPT;
int get_device_wan_port(char *buf, int size) TQ_NOEXCEPT;
int get_device_lan_port(char *buf, int size) TQ_NOEXCEPT;
int get_device_usb_port(char *buf, int size) TQ_NOEXCEPT;
int get_device_radio(char *buf, int size) TQ_NOEXCEPT;
int get_device_reset_button(char *buf, int size) TQ_NOEXCEPT;
int get_device_microsd(char *buf, int size) TQ_NOEXCEPT;
int get_device_sim(char *buf, int size) TQ_NOEXCEPT;
int get_device_buildin_modem_port(char *buf, int size) TQ_NOEXCEPT;
int get_device_switch_button(char *buf, int size) TQ_NOEXCEPT;
int get_device_flash_size(char *buf, int size) TQ_NOEXCEPT;
int get_device_temperature_path(char *buf, int size) TQ_NOEXCEPT;
int get_device_usb_reset(char *buf, int size) TQ_NOEXCEPT;
int get_device_firmware_version(char *buf, int size) TQ_NOEXCEPT;
int get_device_firmware_date(char *buf, int size) TQ_NOEXCEPT;
/* ---- end device: hardware identity ---- */

/* ---- device: factory environment, capabilities, MAC addresses, USB WAN, factory data -- */
/* ---- end device: factory and capabilities ---- */

/* ---- platform: per-model operations --------------------------------------------------- */
/* ---- end platform ---- */

/* ---- network status ------------------------------------------------------------------- */
/* ---- end network status ---- */

/* ---- validation: shell screening ------------------------------------------------------ */
/* ---- end validation: shell screening ---- */

/* ---- validation: addresses, masks, ports and subnets ---------------------------------- */
/* ---- end validation: addresses ---- */

/* ---- AmneziaWG obfuscation parameters ------------------------------------------------- */
#define AWG_NUMBER_TEXT_SIZE 8 /* decimal text of Jc, Jmin, Jmax, S1-S4: 7 characters and the NUL */
#define AWG_IX_TEXT_SIZE 10240 /* one I1-I5 sequence in normal form, with the NUL */
#define AWG_IX_HEX_DIGITS 8192 /* most hexadecimal digits of one b tag */

/* One H1-H4 value as a closed range; a single value v is v-v. */
typedef struct awg_hx_range {
  uint32_t low;
  uint32_t high;
} awg_hx_range;

/* One tag of an I1-I5 sequence. type: 0 c, 1 t, 2 b, 3 r, 4 rc, 5 rd. */
typedef struct awg_ix_token {
  int32_t type;
  char hex[AWG_IX_HEX_DIGITS + 1]; /* b: digits in lower case without 0x; untouched for other tags */
  uint32_t byte_count;             /* b: half the digit count */
  int32_t number;                  /* r, rc, rd: the length argument */
} awg_ix_token;

/* Accepted settings of one tunnel. A flag of 1 goes with an accepted value; a dropped range is 0-0. */
typedef struct awg_stat {
  int32_t has_jc, has_jmin, has_jmax, has_s1, has_s2, has_s3, has_s4;
  int32_t has_h1, has_h2, has_h3, has_h4;
  int32_t has_i1, has_i2, has_i3, has_i4, has_i5;
  char jc[AWG_NUMBER_TEXT_SIZE], jmin[AWG_NUMBER_TEXT_SIZE], jmax[AWG_NUMBER_TEXT_SIZE];
  char s1[AWG_NUMBER_TEXT_SIZE], s2[AWG_NUMBER_TEXT_SIZE], s3[AWG_NUMBER_TEXT_SIZE], s4[AWG_NUMBER_TEXT_SIZE];
  awg_hx_range h[4]; /* H1 to H4 */
  char i1[AWG_IX_TEXT_SIZE], i2[AWG_IX_TEXT_SIZE], i3[AWG_IX_TEXT_SIZE], i4[AWG_IX_TEXT_SIZE], i5[AWG_IX_TEXT_SIZE];
} awg_stat;

void awg_stat_init(awg_stat *st) TQ_NOEXCEPT;
int awg_parse_validated_text(const char *text, awg_stat *st) TQ_NOEXCEPT;
int parse_amnezia_Hx(const char *text, uint32_t *low, uint32_t *high) TQ_NOEXCEPT;
int overlap_closed(awg_hx_range a, awg_hx_range b) TQ_NOEXCEPT;
int validate_Hx_no_overlap(const awg_hx_range *h) TQ_NOEXCEPT;
int validate_IX_sequence(const char *text, awg_ix_token *tokens, size_t *count, size_t capacity) TQ_NOEXCEPT;
int awg_stat_to_config_buffer(const awg_stat *st, char *buf, size_t size) TQ_NOEXCEPT;
/* ---- end AmneziaWG ---- */

/* ---- services: bus calls -------------------------------------------------------------- */
/* ---- end services: bus ---- */

/* ---- services: HTTP download ---------------------------------------------------------- */
/* ---- end services: HTTP ---- */

/* ---- digests: MD5 and SHA-256 --------------------------------------------------------- */
/* ---- end digests ---- */

/* ---- encodings: Base64 ---------------------------------------------------------------- */
/* ---- end encodings ---- */

#if defined(__GNUC__)
#pragma GCC visibility pop
#endif

#ifdef __cplusplus
}
#endif

#endif /* TQ_UTILS_H */
