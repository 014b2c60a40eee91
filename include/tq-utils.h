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
/* 1 when a tracked address (tqconfig.general.track_ip) accepts a TCP connection on port 53. */
int get_net_status(void) TQ_NOEXCEPT;
/* The first line of a public-address echo reply; buf must hold "" on entry, kept on failure. */
void get_public_ip(char *buf, size_t size) TQ_NOEXCEPT;
/* -1 only when no socket could be made; an unknown interface leaves buf as it was. */
int tq_get_ip_by_ifname(const char *ifname, char *buf, unsigned int size) TQ_NOEXCEPT;
/* gateway: at least 16 bytes. The interface's first route that has a gateway. */
int get_gateway_by_ifname(const char *ifname, char *gateway) TQ_NOEXCEPT;
/* addr: at least 46 bytes; scope as in /proc/net/if_inet6 (0 global, 0x20 link-local). */
int get_ipaddrv6_by_ifname(const char *ifname, char *addr, unsigned int *prefix_len, int scope) TQ_NOEXCEPT;
/* gateway: at least 46 bytes. The next hop of the interface's default route. */
int get_gatewayv6_by_ifname(const char *ifname, char *gateway) TQ_NOEXCEPT;
/* addr, netmask: at least 16 bytes each; any output may be NULL. */
int get_ifstats_by_ifname(const char *ifname, char *addr, char *netmask, uint64_t *rx_bytes,
                          uint64_t *tx_bytes) TQ_NOEXCEPT;
/* The path stays valid until the same thread calls again. */
const char *get_resolv_file_path(const char *name) TQ_NOEXCEPT;
/* The servers of the first two records of the interface's section in resolv.conf.auto. */
int get_dns_by_interface(const char *iface, char *dns1, size_t size1, char *dns2, size_t size2) TQ_NOEXCEPT;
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
/* 0 when the transfer completed (whatever the HTTP status); timeout_ms 0 means no limit. */
int tq_curl(const char *url, int timeout_ms, const char *path) TQ_NOEXCEPT;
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
