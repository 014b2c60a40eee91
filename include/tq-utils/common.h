/*
 * Common ground of the libtq-utils headers: C linkage, the exception specifier and visibility.
 * Included by every family header; programs include <tq-utils.h>.
 */
#ifndef TQ_UTILS_COMMON_H
#define TQ_UTILS_COMMON_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>

/* No function of the library throws; C++98 spells that throw(). */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define TQ_NOEXCEPT noexcept
#elif defined(__cplusplus)
#define TQ_NOEXCEPT throw()
#else
#define TQ_NOEXCEPT
#endif

/* The library builds with hidden visibility; what the headers declare is its interface. */
#if defined(__GNUC__)
#define TQ_VISIBLE_BEGIN _Pragma("GCC visibility push(default)")
#define TQ_VISIBLE_END _Pragma("GCC visibility pop")
#define TQ_SENTINEL __attribute__((sentinel))
#else
#define TQ_VISIBLE_BEGIN
#define TQ_VISIBLE_END
#define TQ_SENTINEL
#endif

#ifdef __cplusplus
#define TQ_BEGIN_DECLS \
  extern "C" {         \
  TQ_VISIBLE_BEGIN
#define TQ_END_DECLS \
  TQ_VISIBLE_END     \
  }
#else
#define TQ_BEGIN_DECLS TQ_VISIBLE_BEGIN
#define TQ_END_DECLS TQ_VISIBLE_END
#endif

#endif /* TQ_UTILS_COMMON_H */
