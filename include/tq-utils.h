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
#include <time.h>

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
char *str_to_upper(char *str) TQ_NOEXCEPT;
char *str_to_lower(char *str) TQ_NOEXCEPT;
/* The leading hexadecimal number ("%X"); 0 when there is none. */
int str_to_int(const char *str) TQ_NOEXCEPT;
int check_str_end_with(const char *str, const char *suffix) TQ_NOEXCEPT;
/* Skips leading blanks and tabs, cuts trailing blanks, tabs, CR and LF in place. */
char *trim_string(char *str) TQ_NOEXCEPT;
/* Splits in place; trimmed, non-empty pieces point into str. pieces must hold them all. */
int split_string(char *str, const char *delim, char **pieces) TQ_NOEXCEPT;
/* count characters of [0-9a-zA-Z] and a NUL into buf (count + 1 bytes); "" if no randomness. */
void random_get(char *buf, size_t count) TQ_NOEXCEPT;
/* -1 if str is longer than limit, else 0. */
int check_string_length(const char *str, int limit) TQ_NOEXCEPT;
/* ---- end foundation: strings ---- */

/* ---- foundation: human-readable formatting -------------------------------------------- */
/* Host part of "host:port"; the output needs room for the host and its NUL (no size taken). */
int format_host(const char *host_port, char *out) TQ_NOEXCEPT;
/* Age of a time stamp in words ("3 days, 2 hours ago"); cut to the buffer. */
int format_ago(time_t stamp, char *buf, size_t size) TQ_NOEXCEPT;
/* Byte count with a unit in steps of 1024 ("1.50 KB"); cut to the buffer. */
int format_bytes(uint64_t bytes, char *buf, size_t size) TQ_NOEXCEPT;
/* ---- end foundation: formatting ---- */

/* ---- execution: programs with a time limit, shell capture, processes ------------------ */
/* tq_exec runs a program without a shell (looked up on PATH unless it holds a slash), arguments
 * ending with NULL; 30 s limit (then -1, errno ETIME). Lengths: capacity in, bytes stored out. */
#if defined(__GNUC__)
#define TQ_SENTINEL __attribute__((sentinel))
#else
#define TQ_SENTINEL
#endif
TQ_SENTINEL int tq_exec(int *status, char *out, size_t *out_len, char *err, size_t *err_len,
                        const char *program, ...) TQ_NOEXCEPT;
/* Shell commands through /bin/sh -c; only standard output is captured. */
int getShellCommandReturn(const char *cmd, char *buf, size_t size) TQ_NOEXCEPT;
char *getShellCommandReturnDynamic(const char *cmd) TQ_NOEXCEPT;
int getShellCommandReturnLine(const char *cmd, char *buf, size_t size) TQ_NOEXCEPT;
char *getShellCommandReturnDynamicLine(const char *cmd) TQ_NOEXCEPT;
/* Starts the command detached (adopted by init, output to /dev/null) and does not wait for it. */
int fork_exec(const char *cmd) TQ_NOEXCEPT;
int tq_get_pid(const char *name) TQ_NOEXCEPT;
long tq_uptime(void) TQ_NOEXCEPT;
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
/* Boot-loader environment; the partner code is cached in /tmp/tq_partner for the boot. */
int read_tq_env(const char *name, char *buf, int size) TQ_NOEXCEPT;
int read_tq_partner(char *buf, int size) TQ_NOEXCEPT;
/* Capabilities: 1 or 0; device_has_modem_reset gives the node's number, 2 without one. */
int device_has_usb(void) TQ_NOEXCEPT;
int device_has_nand(void) TQ_NOEXCEPT;
int device_has_mcu(void) TQ_NOEXCEPT;
int device_has_fan(void) TQ_NOEXCEPT;
int device_has_nowds(void) TQ_NOEXCEPT;
int device_noled(void) TQ_NOEXCEPT;
int device_has_temperature(void) TQ_NOEXCEPT;
int device_has_switch_button(void) TQ_NOEXCEPT;
int device_has_buildin_modem(void) TQ_NOEXCEPT;
int device_has_usb_reset(void) TQ_NOEXCEPT;
int device_has_screen(void) TQ_NOEXCEPT;
int device_lcd_sched(void) TQ_NOEXCEPT;
int device_has_modem_reset(void) TQ_NOEXCEPT;
int device_has_simo(void) TQ_NOEXCEPT;
int device_has_esim(void) TQ_NOEXCEPT;
/* MAC addresses (17 characters) and the second WAN port (-2: the model has none). */
void remove_colon(char *text) TQ_NOEXCEPT;
char *macaddr_add(const char *mac, int increment) TQ_NOEXCEPT;
void set_mac_by_device(const char *device, const char *mac) TQ_NOEXCEPT;
void set_secondwan_mac(const char *device) TQ_NOEXCEPT;
int get_device_secondwan_port(char *buf, int size) TQ_NOEXCEPT;
/* USB Ethernet adapters serving as WAN. */
int is_usbethernet_device(const char *uevent_path) TQ_NOEXCEPT;
int get_device_usbwan_port(char *buf, int size) TQ_NOEXCEPT;
/* Factory partition and model checks; heap results are released with free(). */
char *get_device_art_position(void) TQ_NOEXCEPT;
char *get_device_unique_password(void) TQ_NOEXCEPT;
int get_device_silkprint_name(char *buf, int size) TQ_NOEXCEPT;
int reduce_version_upgrade_check(const char *major, const char *minor) TQ_NOEXCEPT;
/* ---- end device: factory and capabilities ---- */

/* ---- platform: per-model operations --------------------------------------------------- */
/* Port roles and cables: the role lookup fills type, switch and port (0 when found with a port);
 * the cable checks answer 1 when the link is up, 0 otherwise. */
int platform_get_actual_port_by_role(const char *role, char *type, size_t type_size, char *switch_name,
                                     size_t switch_size, char *port, size_t port_size) TQ_NOEXCEPT;
int platform_check_wan_cable(void) TQ_NOEXCEPT;
int platform_check_secondwan_cable(void) TQ_NOEXCEPT;
int platform_check_usbwan_cable(void) TQ_NOEXCEPT;
/* Power and switch control: 0 when done, -1 when the board cannot or a tool failed. The first
 * argument of the power cycle is not read; the second is the pause in seconds. */
int platform_downup_usb_power(int unused, unsigned int pause) TQ_NOEXCEPT;
int platform_reset_ethernet_switch(void) TQ_NOEXCEPT;
/* Network restart and reload: the bus's status for a bus reload, else 0 or -1 from the init script. */
int platform_network_restart(void) TQ_NOEXCEPT;
int platform_network_reload(void) TQ_NOEXCEPT;
/* Firmware upgrade: download addresses (a buffer not written keeps its content), the largest
 * image in bytes (0 when unknown) and the flash size in KiB. */
void platform_get_frimware_url(char *url, size_t url_size, char *rc_url, size_t rc_size) TQ_NOEXCEPT;
int64_t platform_get_firmware_max_size(void) TQ_NOEXCEPT;
unsigned int platform_get_flash_size(void) TQ_NOEXCEPT;
/* Model features: 1 or 0, except the cipher name (constant text) and the WAN MAC (0 or -1). */
const char *platform_get_ovpn_default_cipher(void) TQ_NOEXCEPT;
int platform_get_wan_mac(char *buf, int size) TQ_NOEXCEPT;
int platform_support_dual_firmware(void) TQ_NOEXCEPT;
int platform_is_partition_layout(void) TQ_NOEXCEPT;
int platform_support_mesh_subnet_upgrade(void) TQ_NOEXCEPT;
int platform_support_tethering(void) TQ_NOEXCEPT;
int platform_is_mt_series(void) TQ_NOEXCEPT;
int use_device_describe_interface(void) TQ_NOEXCEPT;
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
/* 1 if str holds one of $ & ( ) ; < > ` | or a line feed. */
int str_check_shell_injecting(const char *str) TQ_NOEXCEPT;
/* 1 if the key holds "name", "pass" or "amnezia": its whole value is exempt from screening. */
int skip_field(const char *key) TQ_NOEXCEPT;
/* 1 if any string value outside exempt members is risky by str_check_shell_injecting. */
int is_rce_risk(json_t *value) TQ_NOEXCEPT;
/* ---- end validation: shell screening ---- */

/* ---- validation: addresses, masks, ports and subnets ---------------------------------- */
/* A numeric address: family 2 (IPv4, first 4 bytes) or 10 (IPv6), network byte order. */
typedef struct ip_addr_bin {
  int32_t family;
  uint8_t address[16];
} ip_addr_bin;

/* 1 valid, 0 not. */
int if_a_string_is_a_valid_ipv4_address(const char *str) TQ_NOEXCEPT;
/* 0 valid, -1 not. */
int is_subnet_mask(const char *str) TQ_NOEXCEPT;
/* 0 if the subnet has no bits outside the mask, else -1. */
int check_subnet_netmask(const char *subnet, const char *mask) TQ_NOEXCEPT;
/* 1 if str looks like a dotted IPv4 address (loose), else 0. */
int str_check_ip_format(const char *str) TQ_NOEXCEPT;
/* 0 valid, 1 not: "a.b.c.d", "a.b.c.d/n" (n 0..32) or the catch-all routes. */
int check_allowip(const char *str) TQ_NOEXCEPT;
/* 1 if str holds a non-digit, else 0. */
int check_port_str(const char *str) TQ_NOEXCEPT;
/* 0 if port <= 65535, else -1. */
int check_port_whether_legal(unsigned int port) TQ_NOEXCEPT;
/* 1 if the port is taken for UDP or TCP on this host, 0 if free for both. */
int check_port(int port) TQ_NOEXCEPT;
/* A random port from 1025 to 65534 free for UDP and TCP; -1 if none is found. */
int get_port(void) TQ_NOEXCEPT;
/* 0, -1 for NULL or a text over 127 characters, -3 for anything not an address literal. */
int ip_addr_str_to_bin(const char *str, ip_addr_bin *out) TQ_NOEXCEPT;
/* Network of addr under the prefix length into net (may be addr); 0 or -1. */
int get_address_s_net(const ip_addr_bin *addr, unsigned int prefix, ip_addr_bin *net) TQ_NOEXCEPT;
/* ---- end validation: addresses ---- */

/* ---- AmneziaWG obfuscation parameters ------------------------------------------------- */
#define AWG_NUMBER_TEXT_SIZE 8 /* decimal text of Jc, Jmin, Jmax, S1-S4: 7 characters and the NUL */
#define AWG_IX_TEXT_SIZE 10240 /* one I1-I5 sequence in normal form, with the NUL */
#define AWG_IX_HEX_DIGITS 8192 /* most hexadecimal digits of one b tag */

/* One H1-H4 value as a closed range; a single value v is v-v. */
typedef struct awg_hx_range {
  uint32_t low;
  uint32_t high;
} awg_hx_range;

/* One tag of an I1-I5 sequence. type: 0 c, 1 t, 2 b, 3 r, 4 rc, 5 rd. */
typedef struct awg_ix_token {
  int32_t type;
  char hex[AWG_IX_HEX_DIGITS + 1]; /* b: digits in lower case without 0x; untouched for other tags */
  uint32_t byte_count;             /* b: half the digit count */
  int32_t number;                  /* r, rc, rd: the length argument */
} awg_ix_token;

/* Accepted settings of one tunnel. A flag of 1 goes with an accepted value; a dropped range is 0-0. */
typedef struct awg_stat {
  int32_t has_jc, has_jmin, has_jmax, has_s1, has_s2, has_s3, has_s4;
  int32_t has_h1, has_h2, has_h3, has_h4;
  int32_t has_i1, has_i2, has_i3, has_i4, has_i5;
  char jc[AWG_NUMBER_TEXT_SIZE], jmin[AWG_NUMBER_TEXT_SIZE], jmax[AWG_NUMBER_TEXT_SIZE];
  char s1[AWG_NUMBER_TEXT_SIZE], s2[AWG_NUMBER_TEXT_SIZE], s3[AWG_NUMBER_TEXT_SIZE], s4[AWG_NUMBER_TEXT_SIZE];
  awg_hx_range h[4]; /* H1 to H4 */
  char i1[AWG_IX_TEXT_SIZE], i2[AWG_IX_TEXT_SIZE], i3[AWG_IX_TEXT_SIZE], i4[AWG_IX_TEXT_SIZE], i5[AWG_IX_TEXT_SIZE];
} awg_stat;

void awg_stat_init(awg_stat *st) TQ_NOEXCEPT;
int awg_parse_validated_text(const char *text, awg_stat *st) TQ_NOEXCEPT;
int parse_amnezia_Hx(const char *text, uint32_t *low, uint32_t *high) TQ_NOEXCEPT;
int overlap_closed(awg_hx_range a, awg_hx_range b) TQ_NOEXCEPT;
int validate_Hx_no_overlap(const awg_hx_range *h) TQ_NOEXCEPT;
int validate_IX_sequence(const char *text, awg_ix_token *tokens, size_t *count, size_t capacity) TQ_NOEXCEPT;
int awg_stat_to_config_buffer(const awg_stat *st, char *buf, size_t size) TQ_NOEXCEPT;
/* ---- end AmneziaWG ---- */

/* ---- services: bus calls -------------------------------------------------------------- */
/* One method of one bus object per call. Result -1 when the bus is unreachable or has no such
 * object (or path or method is NULL), else the bus's own status (0 on success). When reply is not
 * NULL and the call succeeded with data, *reply receives it as indented JSON text to free();
 * otherwise *reply is not written. Arguments that are not a JSON object are not sent. */
int tq_ubus_call(const char *path, const char *method, int timeout, char **reply) TQ_NOEXCEPT;
int tq_ubus_par_call(const char *path, const char *method, const char *json, int timeout, char **reply) TQ_NOEXCEPT;
/* ---- end services: bus ---- */

/* ---- services: HTTP download ---------------------------------------------------------- */
/* 0 when the transfer completed (whatever the HTTP status); -1 also when libcurl is not installed.
   http and https only, at most 10 redirects; timeout_ms 0 or below: no limit, but 5 s to connect. */
int tq_curl(const char *url, int timeout_ms, const char *path) TQ_NOEXCEPT;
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
