/*
 * Foundation: error codes and their messages, file helpers, string helpers, formatting.
 *
 * None of these functions keeps state between calls; each may be called from several threads at
 * once as long as the threads do not share a buffer. Paths are used as given: they are not mapped
 * under the system root.
 */
#ifndef TQ_UTILS_FOUNDATION_H
#define TQ_UTILS_FOUNDATION_H

#include "tq-utils/common.h"

TQ_BEGIN_DECLS

/**
 * err_msg: the firmware's error messages, indexed by error code.
 * Entries without a message are NULL. No function of the library returns these codes; they are
 * the vocabulary the firmware's programs share to report failures to their users.
 */
extern const char *const err_msg[306];

/**
 * gen_err_msg: the message of an error code.
 * Returns err_msg[code], or NULL for a code outside 0 to 305 or one without a message. The text is
 * constant and must not be freed.
 */
const char *gen_err_msg(int code) TQ_NOEXCEPT;

/**
 * check_vpn_conflict: whether a feature conflicts with a VPN.
 * This firmware has no such conflict: reads nothing and always returns 0 (no conflict).
 */
int check_vpn_conflict(void) TQ_NOEXCEPT;

/**
 * read_file_oneline: the first line of a file.
 * Reads at most size - 1 bytes of the first line of path into buf, NUL-terminated, and removes one
 * final line feed (a carriage return before it stays). Returns 0 when the file was opened, -1 for a
 * NULL argument, a size below 1 or a file that cannot be opened. An empty file leaves buf as the
 * caller passed it, with result 0: clear buf first and take "" to mean no value.
 */
int read_file_oneline(const char *path, char *buf, int size) TQ_NOEXCEPT;

/**
 * read_file_line: one line of a file, counted from 1.
 * Like read_file_oneline for line number line. A line longer than size - 1 bytes counts as two
 * or more lines; a one-byte buffer gets "" at once. When the file has fewer lines (or line is 0 or less), buf holds the
 * last line read, its line feed kept, or the caller's contents for an empty file. Returns 0 when the file was opened,
 * else -1 (buf untouched).
 */
int read_file_line(const char *path, char *buf, int size, int line) TQ_NOEXCEPT;

/**
 * read_file: a whole file into a caller buffer.
 * Zeroes all size bytes of buf, then reads the file when it is at most size bytes long. Returns
 * the number of bytes read (above 0), or -1 for a NULL argument, a file that cannot be opened, one
 * longer than size (buf stays zeroed) or an empty one. A file of exactly size bytes leaves no
 * room for a NUL.
 */
int read_file(const char *path, char *buf, size_t size) TQ_NOEXCEPT;

/**
 * read_file_malloc: a whole file in a new heap block.
 * Returns the file's bytes followed by a NUL, to be released with free(), or NULL when the file
 * cannot be opened, is empty, or memory runs out.
 */
char *read_file_malloc(const char *path) TQ_NOEXCEPT;

/**
 * write_file: replaces a file's contents.
 * Creates or truncates path (mode 0666 less the umask) and writes size bytes of data. Returns 1
 * when all of them were written, flushed and the file closed cleanly, else 0 -- note 1 for success.
 * Writing 0 bytes truncates the file and returns 0. The write is not atomic: a reader may see a
 * partial file.
 */
int write_file(const char *path, const void *data, size_t size) TQ_NOEXCEPT;

/**
 * check_file_is_exist: whether a path exists.
 * Returns 1 when path names anything (links followed), 0 otherwise or for NULL.
 */
int check_file_is_exist(const char *path) TQ_NOEXCEPT;

/**
 * read_number_of_files: counts the regular files below a directory.
 * Walks path and all its subdirectories (links are not followed) and returns the number of
 * regular files, or -1 for NULL or when any directory of the walk cannot be opened or read
 * (printing "opendir: REASON" on standard error) or a path in it would exceed 511 characters.
 */
int read_number_of_files(const char *path) TQ_NOEXCEPT;

/**
 * str_to_upper, str_to_lower: change the case of a text in place.
 * Every byte goes through toupper() or tolower() of the current locale. Return str (NULL for NULL).
 */
char *str_to_upper(char *str) TQ_NOEXCEPT;
char *str_to_lower(char *str) TQ_NOEXCEPT;

/**
 * str_to_int: the leading hexadecimal number of a text.
 * Read as by sscanf "%X" (blanks, a sign and 0x allowed) and returned with the same 32 bits
 * ("FFFFFFFF" gives -1); 0 when the text holds no such number or is NULL.
 */
int str_to_int(const char *str) TQ_NOEXCEPT;

/**
 * check_str_end_with: whether a text ends with a suffix.
 * Returns 1 or 0 (0 for NULL); the empty suffix ends every text.
 */
int check_str_end_with(const char *str, const char *suffix) TQ_NOEXCEPT;

/**
 * trim_string: cuts blanks around a text.
 * Skips leading blanks and tabs and overwrites trailing blanks, tabs, CR and LF with NUL, in
 * place. Returns the first kept character inside str (NULL for NULL).
 */
char *trim_string(char *str) TQ_NOEXCEPT;

/**
 * split_string: splits a text in place.
 * Cuts str at every character of delim, trims each piece as trim_string does and stores the
 * non-empty ones in pieces, in order. Returns their number (0 for a NULL argument). The pieces
 * point into str; pieces must have room for every piece the text can yield.
 */
int split_string(char *str, const char *delim, char **pieces) TQ_NOEXCEPT;

/**
 * random_get: a random text of letters and digits.
 * Writes count characters of [0-9a-zA-Z], uniformly drawn from the kernel's random source
 * (getrandom), and a NUL: buf needs count + 1 bytes. Writes "" when no randomness can be had, so
 * a caller never takes a guessable text for a secret. Safe from several threads.
 */
void random_get(char *buf, size_t count) TQ_NOEXCEPT;

/**
 * check_string_length: whether a text is longer than a limit.
 * Returns -1 when strlen(str) exceeds limit, else 0 (also for NULL and for a negative limit).
 */
int check_string_length(const char *str, int limit) TQ_NOEXCEPT;

/**
 * format_host: the host part of "host:port".
 * Copies what comes before the first colon into out, with a NUL; out takes no size, so it must be
 * as long as host_port. Returns 0, or -1 for NULL or a text without a colon (out untouched).
 */
int format_host(const char *host_port, char *out) TQ_NOEXCEPT;

/**
 * format_ago: the age of a time stamp in words.
 * Writes "Now", "3 days, 2 hours, 1 second ago" (a year is 365 days; units that are 0 are left
 * out) or, for a stamp in the future, "System clock wound backward; connection problems may
 * ensue.", cut to size - 1 bytes and NUL-terminated. Returns 0.
 */
int format_ago(time_t stamp, char *buf, size_t size) TQ_NOEXCEPT;

/**
 * format_bytes: a byte count with a unit.
 * Writes "1023 B", "1.50 KB", "2.00 MB", "GB" or "TB" in steps of 1024, two decimals, cut to
 * size - 1 bytes and NUL-terminated. Returns 0.
 */
int format_bytes(uint64_t bytes, char *buf, size_t size) TQ_NOEXCEPT;

TQ_END_DECLS

#endif /* TQ_UTILS_FOUNDATION_H */
