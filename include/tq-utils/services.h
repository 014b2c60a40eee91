/*
 * Services: bus calls and HTTP download.
 *
 * Each call opens its own connection or transfer and closes it before returning, so calls may
 * run in several threads at once. Bus calls go to the bus socket /var/run/ubus/ubus.sock under the
 * system root (TQ_UTILS_ROOT).
 */
#ifndef TQ_UTILS_SERVICES_H
#define TQ_UTILS_SERVICES_H

#include "tq-utils/common.h"

TQ_BEGIN_DECLS

/**
 * tq_ubus_call, tq_ubus_par_call: call one method of one bus object.
 * path names the object ("network"), method its method ("reload"); json holds the arguments as a
 * JSON object text, read by the bus's own JSON reader (libblobmsg_json); NULL json, like
 * tq_ubus_call, sends none. Text that is not a JSON object calls nothing and returns 12, the
 * status `ubus call` gives for arguments it cannot parse. timeout is in MILLISECONDS; 0 waits without limit,
 * a negative value sends the call and returns 7 at once (ubusd may then drop the call unrun, since
 * its sender has hung up).
 *
 * Returns -1 when the bus is unreachable or has no such object (or path or method is NULL), else
 * the bus's own status: 0 when the method ran and answered, or a bus status code (for example
 * 3 method not found, 2 invalid argument or arguments over 1 MiB, 7 timeout, 10 the bus went away
 * during the call, 12 unparsable arguments or a reply nested deeper than 32 levels, refused before
 * it is formatted). When
 * reply is not NULL and the call succeeded with data, *reply receives that data as indented JSON
 * text (as the bus's own formatter prints it), to be released with free(); otherwise *reply is
 * not written.
 *
 * Calls go through the firmware's bus library (libubus, with libblobmsg_json), loaded on the first
 * call: -1 also when it cannot be loaded. Each call has a connection of its own. Several
 * threads may call at once: libubus keeps process-wide state, so its code runs under one lock, but
 * a call waiting for its answer holds no other. The process's signal dispositions stay as they
 * were (libubus's event loop would take SIGINT, SIGTERM and SIGCHLD over and ignore SIGPIPE), and a
 * SIGPIPE raised by a bus that hung up is kept from the process. What libubus does not bound,
 * neither does a call:
 * - connecting, the bus's greeting and the object lookup have no time limit, so a bus that takes
 *   the connection and never answers (a stopped ubusd) holds the call whatever timeout says.
 *   libubus connects only by socket path (ubus_connect, ubus_connect_ctx, ubus_reconnect), and the
 *   one call that adopts a connected descriptor (ubus_channel_connect) makes a peer-to-peer
 *   channel on which lookups are refused;
 * - a send to a bus that stopped reading blocks inside libubus, past timeout;
 * - a reply over 1 MiB never arrives: ubusd drops the object that sent it, and the call ends at
 *   its time limit with 7 (with timeout 0, never).
 */
int tq_ubus_call(const char *path, const char *method, int timeout, char **reply) TQ_NOEXCEPT;
int tq_ubus_par_call(const char *path, const char *method, const char *json, int timeout, char **reply) TQ_NOEXCEPT;

/**
 * tq_curl: downloads a URL into a file.
 * Only http and https, also for redirects (at most 10 followed); servers are verified against
 * the system's certificate store. timeout_ms limits the whole transfer in milliseconds; 0 (or a
 * negative value) means no limit for the transfer but 5 seconds to connect. The body, whatever
 * the HTTP status, goes to a new file in path's folder, mode 0600 while it downloads, which gets
 * its final mode (0666 less the umask, or the permissions of the caller's own file at path) and
 * is renamed over path once the transfer completed: path holds the old content or the whole
 * body, never a part. Whatever was at path (a link, a FIFO, another user's file) is replaced,
 * never written through; a directory or a device node at path is refused before any request.
 * The new file has no name (O_TMPFILE) until then, so a process killed mid-transfer leaves
 * nothing behind. Where the file system lacks unnamed files it is created exclusively as
 * "<name>.tq-part-" and six letters or digits, locked while it is written; each call first
 * removes such files from path's folder when they are regular, owned by the caller's effective
 * user and not locked (the remains of a killed download), never a download in progress, another
 * user's file, a link or a FIFO. The transfer stops, and fails, before it would leave the file
 * system holding path with less free space than its reserve: 5 % of its size, at least 1 MiB. A
 * Content-Length beyond that is refused before any of the body is written. Returns 0 when the
 * transfer completed and the file was written, flushed and renamed, else -1 (the new file is
 * then removed and path is as it was). libcurl (libcurl.so.4) is loaded on the first call;
 * without it every call returns -1 and path is not touched.
 */
int tq_curl(const char *url, int timeout_ms, const char *path) TQ_NOEXCEPT;

TQ_END_DECLS

#endif /* TQ_UTILS_SERVICES_H */
