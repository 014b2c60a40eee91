/*
 * Network status: connectivity and the public address, interface addresses and gateways,
 * interface statistics, DNS servers per interface.
 *
 * Files (/proc/net, /sys/class/net statistics, /tmp resolv files) are read under the system root
 * (TQ_UTILS_ROOT); interface addresses come from the running kernel (ioctl, getifaddrs), that is
 * the workstation's own when a board is simulated. All may be called from several threads at once.
 */
#ifndef TQ_UTILS_NETSTATUS_H
#define TQ_UTILS_NETSTATUS_H

#include "tq-utils/common.h"

TQ_BEGIN_DECLS

/**
 * get_net_status: whether the Internet is reachable.
 * Tries a TCP connection to port 53 of each address in "tqconfig.general.track_ip" (blank
 * separated), at most 1 second each. Returns 1 when one accepted, else 0.
 */
int get_net_status(void) TQ_NOEXCEPT;

/**
 * get_public_ip: the public IPv4 address, as an echo service sees it.
 * When get_net_status answers 1, asks the echo services the library was built with, in order, one
 * second each (http or https only, at most 10 redirects), keeping at most the first line of a
 * reply (31 bytes; the transfer stops there), and writes the first usable line. The last reply's
 * kept bytes are also recorded in /tmp/pub_ip, written through a new file renamed into place. buf
 * must hold "" on entry and keeps its contents when no service answers.
 */
void get_public_ip(char *buf, size_t size) TQ_NOEXCEPT;

/**
 * tq_get_ip_by_ifname: the IPv4 address of an interface.
 * Writes the dotted address, cut to size - 1 bytes, when the interface has one. Returns -1 only
 * when no socket could be made, else 0 (an unknown interface leaves buf as it was).
 */
int tq_get_ip_by_ifname(const char *ifname, char *buf, unsigned int size) TQ_NOEXCEPT;

/**
 * get_gateway_by_ifname: the IPv4 gateway of an interface.
 * The gateway of the interface's first route in /proc/net/route that has one, into gateway (at
 * least 16 bytes). Returns 0, or -1 when none is found (gateway untouched).
 */
int get_gateway_by_ifname(const char *ifname, char *gateway) TQ_NOEXCEPT;

/**
 * get_ipaddrv6_by_ifname: an IPv6 address of an interface.
 * The first address of ifname in /proc/net/if_inet6 with the given scope (0 global, 0x20
 * link-local), compressed, into addr (at least 46 bytes), its prefix length into *prefix_len.
 * Returns 0, or -1 when none is found (outputs untouched).
 */
int get_ipaddrv6_by_ifname(const char *ifname, char *addr, unsigned int *prefix_len, int scope) TQ_NOEXCEPT;

/**
 * get_gatewayv6_by_ifname: the IPv6 gateway of an interface.
 * The next hop of the interface's default route in /proc/net/ipv6_route into gateway (at least 46
 * bytes). Returns 0, or -1 when none is found.
 */
int get_gatewayv6_by_ifname(const char *ifname, char *gateway) TQ_NOEXCEPT;

/**
 * get_ifstats_by_ifname: address, netmask and byte counts of an interface.
 * addr and netmask (at least 16 bytes each, dotted IPv4) from the kernel's interface list; rx_bytes
 * and tx_bytes from /sys/class/net/IF/statistics (or the PPP driver), taken only when tx_bytes is
 * given. Any output may be NULL; an output is written only when its value was obtained. Returns 0
 * when the interface is listed with something other than an IPv6 address, else -1.
 */
int get_ifstats_by_ifname(const char *ifname, char *addr, char *netmask, uint64_t *rx_bytes,
                          uint64_t *tx_bytes) TQ_NOEXCEPT;

/**
 * get_resolv_file_path: where a resolver file lives.
 * "/tmp/NAME" when it exists, else "/tmp/resolv.conf.d/NAME" when that exists, else "/tmp/NAME"
 * (under the system root). Since any local user may create files in /tmp, a file counts as
 * existing only when it is a regular file (not a link), owned by root or by the caller's user,
 * with one name, writable by neither group nor others, and at most 1 MiB long. The text is kept
 * per thread and stays valid until the same thread calls again; never NULL.
 */
const char *get_resolv_file_path(const char *name) TQ_NOEXCEPT;

/**
 * get_dns_by_interface: the DNS servers of a logical interface.
 * The servers of the first two records of the interface's section ("# Interface NAME") in
 * resolv.conf.auto, found as get_resolv_file_path finds it, each cut to its size - 1 bytes.
 * Returns 0 when at least one was found, else -1 (also when no usable file exists).
 */
int get_dns_by_interface(const char *iface, char *dns1, size_t size1, char *dns2, size_t size2) TQ_NOEXCEPT;

TQ_END_DECLS

#endif /* TQ_UTILS_NETSTATUS_H */
