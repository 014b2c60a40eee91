/*
 * Platform: per-model operations -- port roles and cables, power and switch control, network
 * restart and reload, firmware upgrade metadata, model features.
 *
 * Each operation looks up the model code (tq_get_model) in its own table; a model that is not
 * listed takes the table's last row. Fixed paths are used under the system root (TQ_UTILS_ROOT)
 * and tools (swconfig, ethtool, ssdk_sh) are found on PATH. A name taken from configuration or
 * command output reaches a command line only when it has the form of an interface, switch or
 * port name; otherwise the operation answers "not found" and runs nothing. Safe from several
 * threads, though two threads switching the same power line at once make little sense.
 */
#ifndef TQ_UTILS_PLATFORM_H
#define TQ_UTILS_PLATFORM_H

#include "tq-utils/common.h"

TQ_BEGIN_DECLS

/**
 * platform_get_actual_port_by_role: the port that serves a WAN role ("wan", "secondwan", ...).
 * Looks in the configuration "port_map" for the first port section with option mode "wan" whose
 * option wan_type or name equals role, and copies its options type ("gsw" for a switch port),
 * switch and port into the three buffers, each cut to its size - 1 bytes ("" for an absent
 * option). Returns 0 when such a port was found with a non-empty port option, else -1; past the
 * argument check the three buffers are always written.
 */
int platform_get_actual_port_by_role(const char *role, char *type, size_t type_size, char *switch_name,
                                     size_t switch_size, char *port, size_t port_size) TQ_NOEXCEPT;

/**
 * platform_check_wan_cable, platform_check_secondwan_cable, platform_check_usbwan_cable: whether a
 * cable is plugged in.
 * The WAN port's link by the model's way: its switch port ("swconfig dev switchN port P show"
 * saying "link:up"), an interface ("ethtool IF" saying "Link detected: yes"), the port map's role,
 * or for a model not listed the interface in the hardware node /proc/tq-hw-info/wan, read directly
 * (the board_special override that get_device_wan_port honours does not apply here); the
 * second WAN port likewise (0 on models without one); the USB WAN adapter's interface
 * (get_device_usbwan_port) through ethtool. Return 1 when the link is up, 0 in every
 * other case (no link, no port, no tool output).
 */
int platform_check_wan_cable(void) TQ_NOEXCEPT;
int platform_check_secondwan_cable(void) TQ_NOEXCEPT;
int platform_check_usbwan_cable(void) TQ_NOEXCEPT;

/**
 * platform_downup_usb_power: switches USB power off and on again.
 * The first argument is not read; pause is the time off, in seconds (0: none). Uses the board's
 * description "GPIO,LEVEL" (get_device_usb_reset) when it has one, else the model's GPIO line or
 * PCI modem, writing the values under /sys. Blocks for the pause. Returns 0 when a cycle was
 * carried out, -1 when the board has no way to do it or its description does not parse.
 */
int platform_downup_usb_power(int unused, unsigned int pause) TQ_NOEXCEPT;

/**
 * platform_reset_ethernet_switch: resets the Ethernet switch.
 * Runs "swconfig dev switch0 set reset" or powers PHYs 2 to 4 down and up with ssdk_sh, by model.
 * Returns 0 when done or when the model needs no reset, -1 when a command failed.
 */
int platform_reset_ethernet_switch(void) TQ_NOEXCEPT;

/**
 * platform_network_restart, platform_network_reload: restarts or reloads the network.
 * By model, a bus call "network" "reload" (10 ms limit; result: tq_ubus_call's) or the init
 * script "/etc/init.d/network restart|reload" (0 when it exited with 0, else -1). A model with no
 * reload of its own restarts.
 */
int platform_network_restart(void) TQ_NOEXCEPT;
int platform_network_reload(void) TQ_NOEXCEPT;

/**
 * platform_get_frimware_url: the firmware download addresses (the name is spelled so).
 * Writes the release and release-candidate addresses: the ones configured in the upgrade
 * settings when set, else the model's defaults under the firmware server the library was built
 * with ("SERVER/firmware/MODEL/release", "SERVER/firmware/MODEL/rc" and per-model variants).
 * Each is cut to its size - 1 bytes; a buffer that is not written keeps its contents, so clear
 * both first.
 */
void platform_get_frimware_url(char *url, size_t url_size, char *rc_url, size_t rc_size) TQ_NOEXCEPT;

/**
 * platform_get_firmware_max_size: the largest firmware image in bytes.
 * From the model's table, else from /proc/mtd: the size of partition "firmware" or "ubi", "0:HLOS"
 * plus the partition after it (alone when none follows), or "rootfs" on some models. 0 when
 * unknown.
 */
int64_t platform_get_firmware_max_size(void) TQ_NOEXCEPT;

/**
 * platform_get_flash_size: the flash size in KiB (16384 is 16 MiB), by model; 16384 when unknown.
 */
unsigned int platform_get_flash_size(void) TQ_NOEXCEPT;

/**
 * platform_get_ovpn_default_cipher: the OpenVPN default cipher, "AES-128-CBC" on ty11, else
 * "AES-256-GCM"; constant text, never NULL.
 */
const char *platform_get_ovpn_default_cipher(void) TQ_NOEXCEPT;

/**
 * platform_get_wan_mac: the WAN port's MAC address.
 * From the configuration ("wireless.wan_dev.macaddr", then "network.wan.macaddr"), else on some
 * models the board's own MAC address (read_tq_mac). Returns 0 for a non-empty text in buf, else
 * -1. buf must hold "" on entry.
 */
int platform_get_wan_mac(char *buf, int size) TQ_NOEXCEPT;

/**
 * platform_support_dual_firmware, platform_is_partition_layout, platform_support_mesh_subnet_upgrade,
 * platform_support_tethering, platform_is_mt_series, use_device_describe_interface: model features.
 * 1 or 0 by the model's table; use_device_describe_interface answers 1 when the configuration
 * option "network.lan.device" is set to a non-empty value.
 */
int platform_support_dual_firmware(void) TQ_NOEXCEPT;
int platform_is_partition_layout(void) TQ_NOEXCEPT;
int platform_support_mesh_subnet_upgrade(void) TQ_NOEXCEPT;
int platform_support_tethering(void) TQ_NOEXCEPT;
int platform_is_mt_series(void) TQ_NOEXCEPT;
int use_device_describe_interface(void) TQ_NOEXCEPT;

TQ_END_DECLS

#endif /* TQ_UTILS_PLATFORM_H */
