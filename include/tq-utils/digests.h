/*
 * Digests and encodings: MD5, SHA-256 and Base64.
 *
 * Pure functions of their arguments: safe from several threads, with distinct contexts.
 *
 * MD5 beside libubox: libubox's <libubox/md5.h> declares the same four MD5 functions with the
 * same record, and both libraries export them. Either header may come first: whichever is
 * included first declares the record and the functions, and the other then adds only what it
 * lacks (this header the md5_ctx type name, libubox's md5_ctx_t). A program linking both
 * libraries gets the definitions of the one the dynamic linker finds first; they compute the same
 * digests and the same md5sum results, so the choice does not matter.
 */
#ifndef TQ_UTILS_DIGESTS_H
#define TQ_UTILS_DIGESTS_H

#include "tq-utils/common.h"

TQ_BEGIN_DECLS

/* libubox's include guard: defining it here makes a later <libubox/md5.h> a no-op. */
#ifndef _LIBUBOX_MD5_H
#define _LIBUBOX_MD5_H

/**
 * md5_ctx: an MD5 computation in progress; the caller owns it.
 * lo and hi count the bytes fed (modulo 2^29, and divided by 2^29); buffer holds a partial block.
 */
typedef struct md5_ctx {
  uint32_t lo, hi;
  uint32_t a, b, c, d;
  unsigned char buffer[64];
} md5_ctx_t;

/**
 * md5_begin, md5_hash, md5_end: MD5 in steps.
 * md5_begin starts a computation, md5_hash feeds length bytes of data (any number of calls),
 * md5_end writes the 16-byte digest and wipes the context. The context comes last.
 */
void md5_begin(md5_ctx_t *ctx) TQ_NOEXCEPT;
void md5_hash(const void *data, size_t length, md5_ctx_t *ctx) TQ_NOEXCEPT;
void md5_end(void *digest, md5_ctx_t *ctx) TQ_NOEXCEPT;

/**
 * md5sum: the raw 16-byte MD5 digest of a file.
 * Returns the number of bytes hashed, -1 when the file cannot be opened. The count is an int: past
 * 2 GiB it stays at INT_MAX (2147483647) while the digest still covers the whole file. A read error
 * ends the data early, unreported: the count tells how much the digest covers. A folder opens and
 * reads as nothing, so it yields 0 and the digest of no bytes (d41d8cd98f00b204e9800998ecf8427e);
 * a caller who means files checks for a folder first.
 */
int md5sum(const char *path, void *digest) TQ_NOEXCEPT;

#endif /* _LIBUBOX_MD5_H */

typedef struct md5_ctx md5_ctx;

/**
 * sha256_ctx: a SHA-256 computation in progress; the caller owns it.
 * data holds a partial block of datalen bytes (0 to 63 between calls); bitlen counts the bits of
 * completed blocks, low word first.
 */
typedef struct sha256_ctx {
  unsigned char data[64];
  uint32_t datalen;
  uint32_t bitlen[2];
  uint32_t state[8];
} sha256_ctx;

/**
 * sha256_init, sha256_update, sha256_final, sha256_free: SHA-256 in steps.
 * The context comes first. sha256_final writes the 32-byte digest and keeps the final state until
 * sha256_free wipes it.
 */
void sha256_init(sha256_ctx *ctx) TQ_NOEXCEPT;
void sha256_update(sha256_ctx *ctx, const unsigned char *data, unsigned int length) TQ_NOEXCEPT;
void sha256_final(sha256_ctx *ctx, unsigned char *digest) TQ_NOEXCEPT;
void sha256_free(sha256_ctx *ctx) TQ_NOEXCEPT;

/**
 * sha256: the lower-case hexadecimal SHA-256 digest of a text.
 * Cut to size - 1 characters and NUL-terminated (65 bytes hold it all); texts beyond 4 GiB are
 * taken whole.
 */
void sha256(const char *text, char *out, size_t size) TQ_NOEXCEPT;

/**
 * tq_b64_encode: Base64 of length bytes, one unbroken line with padding.
 * Returns the text's length, or -1 when it and its NUL do not fit in size bytes.
 */
int tq_b64_encode(const void *src, size_t length, char *out, size_t size) TQ_NOEXCEPT;

/**
 * tq_b64_decode: the bytes of a Base64 text.
 * Strict (padding where due, nothing after it), white space skipped. Returns the byte count, -1
 * for invalid text or no room. A NULL out measures, refusing what decoding would refuse. A NUL
 * follows the bytes when there is room for it.
 */
int tq_b64_decode(const char *src, unsigned char *out, size_t size) TQ_NOEXCEPT;

TQ_END_DECLS

#endif /* TQ_UTILS_DIGESTS_H */
