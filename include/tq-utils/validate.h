/*
 * Validation: shell-injection screening of request values, and address, mask, port and subnet
 * checks and arithmetic.
 *
 * Pure functions of their arguments, except check_port and get_port, which bind test sockets on
 * this host. All may be called from several threads at once.
 */
#ifndef TQ_UTILS_VALIDATE_H
#define TQ_UTILS_VALIDATE_H

#include "tq-utils/common.h"

TQ_BEGIN_DECLS

/* jansson's value type, without its typedef, which C99 allows only once: include <jansson.h>
 * to build values. */
struct json_t;

/**
 * str_check_shell_injecting: whether a text holds a shell metacharacter.
 * 1 if str holds one of $ & ( ) ; < > ` | or a line feed, else 0 (also for NULL and "").
 */
int str_check_shell_injecting(const char *str) TQ_NOEXCEPT;

/**
 * skip_field: whether a request member is exempt from screening.
 * 1 if the key contains "name", "pass" or "amnezia" (its whole value is then exempt), else 0.
 */
int skip_field(const char *key) TQ_NOEXCEPT;

/**
 * is_rce_risk: whether a JSON request value could inject a shell command.
 * Walks objects and arrays to any depth (without using the C stack) and answers 1 when a string
 * value outside an exempt member (skip_field) holds a metacharacter (str_check_shell_injecting),
 * else 0 (also for NULL). Object keys are not screened.
 */
int is_rce_risk(struct json_t *value) TQ_NOEXCEPT;

/**
 * ip_addr_bin: a numeric address.
 * family 2 (IPv4, in the first 4 bytes of address) or 10 (IPv6), in network byte order.
 */
typedef struct ip_addr_bin {
  int32_t family;
  uint8_t address[16];
} ip_addr_bin;

/**
 * if_a_string_is_a_valid_ipv4_address: whether a text is a dotted IPv4 address.
 * 1 when inet_pton accepts it (four numbers 0-255), else 0.
 */
int if_a_string_is_a_valid_ipv4_address(const char *str) TQ_NOEXCEPT;

/**
 * is_subnet_mask: whether a text is an IPv4 netmask.
 * 0 when it is an address whose bits are ones followed by zeros, else -1 -- note 0 for yes.
 */
int is_subnet_mask(const char *str) TQ_NOEXCEPT;

/**
 * check_subnet_netmask: whether a subnet fits its mask.
 * 0 when both are dotted IPv4 texts (each number 0-255) and no bit set in the subnet is clear in
 * the mask, else -1.
 */
int check_subnet_netmask(const char *subnet, const char *mask) TQ_NOEXCEPT;

/**
 * str_check_ip_format: whether a text looks like a dotted IPv4 address (loose: four groups of
 * one to three digits; only each group's leading number is read, so "1.2.3.4x" passes). 1 or 0.
 * A text holding a shell metacharacter, a quote, a backslash, a glob character, a control
 * character or a blank inside it answers 0, so a checked text is one word on a command line.
 */
int str_check_ip_format(const char *str) TQ_NOEXCEPT;

/**
 * check_allowip: whether a text is an acceptable allowed-address entry.
 * 0 for "a.b.c.d", "a.b.c.d/n" (n 0 to 32) or the catch-all routes, 1 otherwise -- note 0 for yes.
 * Of a comma-separated list only the first entry is examined, but the whole text answers 1 when
 * it holds a shell metacharacter, a quote, a backslash, a glob character, a control character or
 * a blank inside an entry (blanks around entries are allowed).
 */
int check_allowip(const char *str) TQ_NOEXCEPT;

/**
 * check_port_str: 1 if str holds a character other than 0-9, else 0 (also for "").
 */
int check_port_str(const char *str) TQ_NOEXCEPT;

/**
 * check_port_whether_legal: 0 if port is at most 65535, else -1.
 */
int check_port_whether_legal(unsigned int port) TQ_NOEXCEPT;

/**
 * check_port: whether a port is taken on this host.
 * Binds a UDP and a TCP socket to the wildcard address and port (its low 16 bits) and closes
 * them. 1 when either cannot be bound or made, 0 when both are free.
 */
int check_port(int port) TQ_NOEXCEPT;

/**
 * get_port: a free port.
 * A random port from 1025 to 65534 free for both UDP and TCP (drawn from the kernel's random
 * source); -1 when 1000 draws found none.
 */
int get_port(void) TQ_NOEXCEPT;

/**
 * ip_addr_str_to_bin: an address literal into its numeric form.
 * IPv4 or IPv6 text (at most 127 characters) into *out. Returns 0, -1 for NULL or a text over
 * 127 characters, -3 for anything that is not an address literal.
 */
int ip_addr_str_to_bin(const char *str, ip_addr_bin *out) TQ_NOEXCEPT;

/**
 * get_address_s_net: the network of an address under a prefix length.
 * Keeps the first prefix bits of addr and clears the rest, into net (which may be addr). Returns
 * 0, or -1 for NULL, an unknown family or a prefix longer than the address.
 */
int get_address_s_net(const ip_addr_bin *addr, unsigned int prefix, ip_addr_bin *net) TQ_NOEXCEPT;

TQ_END_DECLS

#endif /* TQ_UTILS_VALIDATE_H */
