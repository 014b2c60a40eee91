/* What the board service and tqutil take from the library beyond its public interface. These
 * names are exported in a version node of their own, for the project's own programs only: no
 * header is installed, and they may change with any release. */
#ifndef TQ_INTERNAL_PROGRAM_INTERFACE_H
#define TQ_INTERNAL_PROGRAM_INTERFACE_H

#include <tq-utils/common.h>

TQ_BEGIN_DECLS

enum tq_internal_cable { TQ_INTERNAL_WAN, TQ_INTERNAL_SECONDWAN, TQ_INTERNAL_USBWAN };

/* 1 link up, 0 no link, -1 cannot tell: *missing then names the program that reads the link and
 * is not on PATH (the exported checks answer 0 for both). */
int tq_internal_cable_link(enum tq_internal_cable which, const char **missing) TQ_NOEXCEPT;

/* One option as the library's readers see it, into *value (malloc'd; "" when absent, as they take
 * an empty value): 0, or -1 when the board has no configuration or memory ran out. */
int tq_internal_config_get(const char *config, const char *section, const char *option, char **value) TQ_NOEXCEPT;

/* tq_ubus_call's invoke on the bus at `socket` (NULL: the board's) with its own limit: -1 when no
 * bus answers or it has no such object, else the bus status; *reply as tq_ubus_call gives it. */
int tq_internal_bus_invoke(const char *socket, const char *object, const char *method, const char *args_json,
                           int timeout_ms, char **reply) TQ_NOEXCEPT;

/* How this model resets its Ethernet switch: 0 it has none, 1 through swconfig, 2 by powering
 * its PHYs down and up. */
int tq_internal_switch_reset_kind(void) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
