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
#include <time.h> /* time_t; a C header, safe inside the C linkage block */
/* Host part of "host:port"; the output needs room for the host and its NUL (no size taken). */
int format_host(const char *host_port, char *out) TQ_NOEXCEPT;
/* Age of a time stamp in words ("3 days, 2 hours ago"); cut to the buffer. */
int format_ago(time_t stamp, char *buf, size_t size) TQ_NOEXCEPT;
/* Byte count with a unit in steps of 1024 ("1.50 KB"); cut to the buffer. */
int format_bytes(uint64_t bytes, char *buf, size_t size) TQ_NOEXCEPT;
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
/* ---- end AmneziaWG ---- */

/* ---- services: bus calls -------------------------------------------------------------- */
/* ---- end services: bus ---- */

/* ---- services: HTTP download ---------------------------------------------------------- */
/* ---- end services: HTTP ---- */

/* ---- digests: MD5 and SHA-256 --------------------------------------------------------- */
/* Contexts belong to the caller; the MD5 functions take the context last, SHA-256 first. */
typedef struct md5_ctx {
  uint32_t lo;        /* bytes fed, modulo 2^29 */
  uint32_t hi;        /* bytes fed, divided by 2^29 */
  uint32_t a, b, c, d;
  unsigned char buffer[64];
} md5_ctx;

void md5_begin(md5_ctx *ctx) TQ_NOEXCEPT;
void md5_hash(const void *data, size_t length, md5_ctx *ctx) TQ_NOEXCEPT;
/* Writes the 16-byte digest and wipes the context. */
void md5_end(void *digest, md5_ctx *ctx) TQ_NOEXCEPT;
/* Raw 16-byte digest of a file; the number of bytes hashed, -1 when it cannot be opened. */
int md5sum(const char *path, void *digest) TQ_NOEXCEPT;

typedef struct sha256_ctx {
  unsigned char data[64]; /* partial block */
  uint32_t datalen;       /* bytes in it, 0 to 63 between calls */
  uint32_t bitlen[2];     /* bits of completed blocks: low word, then high word */
  uint32_t state[8];
} sha256_ctx;

void sha256_init(sha256_ctx *ctx) TQ_NOEXCEPT;
void sha256_update(sha256_ctx *ctx, const unsigned char *data, unsigned int length) TQ_NOEXCEPT;
/* Writes the 32-byte digest; the context keeps the final state until sha256_free. */
void sha256_final(sha256_ctx *ctx, unsigned char *digest) TQ_NOEXCEPT;
void sha256_free(sha256_ctx *ctx) TQ_NOEXCEPT;
/* Lower-case hexadecimal digest of a text, cut to the buffer (65 bytes hold it all). */
void sha256(const char *text, char *out, size_t size) TQ_NOEXCEPT;
/* ---- end digests ---- */

/* ---- encodings: Base64 ---------------------------------------------------------------- */
/* One unbroken line with padding; the text length, or -1 when it and its NUL do not fit. */
int tq_b64_encode(const void *src, size_t length, char *out, size_t size) TQ_NOEXCEPT;
/* Strict decoding, white space skipped; the byte count, -1 for invalid text or no room.
 * A NULL output measures. A NUL follows the bytes when there is room for it. */
int tq_b64_decode(const char *src, unsigned char *out, size_t size) TQ_NOEXCEPT;
/* ---- end encodings ---- */

#if defined(__GNUC__)
#pragma GCC visibility pop
#endif

#ifdef __cplusplus
}
#endif

#endif /* TQ_UTILS_H */
