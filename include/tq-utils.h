/*
 * libtq-utils: board identity and per-model operations for the router firmware.
 *
 * Plain C interface (C99, and C++98 and later). Buffers passed with a size are never written past
 * that size; heap results are released by the caller with free(); no function crashes on a NULL
 * pointer argument, it returns its failure value. Fixed paths are formed under the system root
 * TQ_UTILS_ROOT when it is set: an absolute path of A-Za-z0-9/._- (a root set to anything else
 * makes every such path fail, and no command line embedding one runs); set-uid programs ignore
 * it. The system files the library reads itself (hardware nodes, /proc, /sys, configurations)
 * count only when they are regular files; anything else there is absent and never opened. Each
 * family has its own header and manual page (tq-utils-foundation(3) and so on); tq-utils(3)
 * gathers the promises that hold for all of them.
 */
#ifndef TQ_UTILS_H
#define TQ_UTILS_H

/* The version of these headers; the library's soname carries the major number. */
#define TQ_UTILS_VERSION_MAJOR 1
#define TQ_UTILS_VERSION_MINOR 0
#define TQ_UTILS_VERSION_PATCH 0

#include "tq-utils/awg.h"
#include "tq-utils/device.h"
#include "tq-utils/digests.h"
#include "tq-utils/exec.h"
#include "tq-utils/foundation.h"
#include "tq-utils/netstatus.h"
#include "tq-utils/platform.h"
#include "tq-utils/services.h"
#include "tq-utils/validate.h"

#endif /* TQ_UTILS_H */
