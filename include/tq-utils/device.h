/*
 * Device: hardware identity, factory environment, capabilities, MAC addresses and second WAN,
 * USB WAN, factory partition data.
 *
 * Every fixed path is read under the system root (TQ_UTILS_ROOT). A board's values come first
 * from its overrides, the options of section "hardware" in the configuration "board_special"
 * (read as "board_special.hardware.NAME"), then from the hardware nodes in /proc/tq-hw-info.
 * All functions may be called from several threads at once; only set_mac_by_device and
 * set_secondwan_mac write (the network configuration) and read_tq_partner writes its cache.
 */
#ifndef TQ_UTILS_DEVICE_H
#define TQ_UTILS_DEVICE_H

#include "tq-utils/common.h"

TQ_BEGIN_DECLS

/**
 * tq_get_model: the board's model code, such as "pk84".
 * From override "model", else the node /proc/tq-hw-info/model, first line. The first non-empty
 * answer is kept for the life of the process; the pointer must not be freed or changed. Returns ""
 * for an empty node (not kept: the next call looks again) and NULL when neither source exists.
 */
const char *tq_get_model(void) TQ_NOEXCEPT;

/**
 * read_tq_mac, read_tq_sn, read_tq_sn_bak, read_tq_ddns, read_tq_country_code, read_tq_submodel,
 * get_device_wan_port, get_device_lan_port, get_device_usb_port, get_device_radio,
 * get_device_reset_button, get_device_microsd, get_device_sim, get_device_buildin_modem_port,
 * get_device_switch_button, get_device_flash_size, get_device_temperature_path,
 * get_device_usb_reset, get_device_firmware_version, get_device_firmware_date: one hardware value.
 * Each reads its override, else the first line of its node (without the line feed), into buf,
 * cut to size - 1 bytes. Overrides and nodes, in the order above: device_mac, device_sn,
 * device_sn_bak, device_ddns, country_code, device_submodel, wan, lan, usb_port (node usb-port),
 * radio, reset_button (reset-button), microsd, sim, build_in_modem (build-in-modem),
 * switch_button (switch-button), flash_size, temperature, usb_reset (usb-reset); the firmware
 * version from override tqversion or /etc/tqversion, its date from version_date or
 * /etc/version.date. Returns 0, or -1 when neither gives a value (an empty node gives 0 and
 * leaves buf as passed).
 */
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

/**
 * read_tq_env: a variable of the boot loader's factory environment.
 * Runs "fw_printenv -c /etc/fw_env_tq.config NAME" (the tool found on PATH) when that
 * configuration exists; name must be letters, digits and '_' (anything else runs nothing). Writes
 * the value, cut to size - 1 bytes. Returns 0 for a non-empty value, else -1 (buf then "").
 */
int read_tq_env(const char *name, char *buf, int size) TQ_NOEXCEPT;

/**
 * read_tq_partner: the partner code of the factory environment.
 * Answered from the cache /tmp/tq_partner when it holds a line, else from read_tq_env("partner"),
 * which is then written to the cache (whole, whatever size the caller gave) for the rest of the
 * boot. The cache counts only when it is a regular file owned by the process's user, with one name,
 * writable by no one else; anything else there is absent, and the cache is rewritten through a new
 * file renamed into place, never through what was there. Returns 0 for a non-empty code, else -1.
 */
int read_tq_partner(char *buf, int size) TQ_NOEXCEPT;

/**
 * device_has_usb, device_has_nand, device_has_mcu, device_has_fan, device_has_nowds, device_noled,
 * device_has_temperature, device_has_switch_button, device_has_buildin_modem,
 * device_has_usb_reset, device_has_screen, device_lcd_sched: hardware capabilities.
 * 1 when the board has it, else 0: an override of that name (usb_port, nand, mcu, fan, nowds,
 * noled, temperature, switch_button, build_in_modem, usb_reset) holding a value, or the node
 * in /proc/tq-hw-info existing (usb-port, nand, mcu, fan, nowds, noled, temperature,
 * switch-button, build-in-modem, usb-reset, screen, lcd_sched; the last two have no override).
 */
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

/**
 * device_has_modem_reset: how the modem is reset -- a number, not a flag.
 * The decimal value of override modem_reset or of node modem-reset (0 for text that is not a
 * number), 2 when neither exists, 0 when the node exists but cannot be read.
 */
int device_has_modem_reset(void) TQ_NOEXCEPT;

/**
 * device_has_simo: whether a network interface named with "simonet" exists in /sys/class/net.
 * 1 or 0.
 */
int device_has_simo(void) TQ_NOEXCEPT;

/**
 * device_has_esim: whether the local eSIM service reports an eSIM.
 * Asks the service at 127.0.0.1:3456 (method "prod", 8-second limit, through the curl tool);
 * 1 when its reply holds "89" and does not begin with "89033023", else 0.
 */
int device_has_esim(void) TQ_NOEXCEPT;

/**
 * remove_colon: removes every ':' from a text in place.
 */
void remove_colon(char *text) TQ_NOEXCEPT;

/**
 * macaddr_add: a MAC address plus a number.
 * Adds increment to the last three bytes of mac ("aa:bb:cc:dd:ee:ff"), modulo 2^24; the first
 * three fields are kept as written, the last three written in lower case. Returns a new
 * 18-byte text to be released with free(), or NULL for NULL, a text shorter than 17 characters
 * or no memory.
 */
char *macaddr_add(const char *mac, int increment) TQ_NOEXCEPT;

/**
 * set_mac_by_device: writes a device's MAC address into the network configuration.
 * Sets option macaddr of the first section of type "device" whose option name equals device, in
 * /etc/config/network, and writes the file back atomically (a new file renamed over the old one
 * under the configuration's lock, so an interrupted write keeps the old file). Nothing changes
 * when there is no such section or the file cannot be read or written; nothing is reported.
 */
void set_mac_by_device(const char *device, const char *mac) TQ_NOEXCEPT;

/**
 * set_secondwan_mac: gives the second WAN port its own MAC address.
 * On models pk90, kj43 and pk89 only, writes the board's MAC address plus 1 to device with
 * set_mac_by_device; on every other model does nothing.
 */
void set_secondwan_mac(const char *device) TQ_NOEXCEPT;

/**
 * get_device_secondwan_port: the network device of the second WAN port.
 * From override secondwan (on kj43 without node secondwan_vlan_port: override lan), else from
 * the VLAN "network.vlan_secondwan.vlan" on switch device "board_special.switch.device"
 * ("eth0.2"), else from the model's table. Returns 0 with the name in buf, -1 for a NULL buf, -2
 * when the model has no second WAN port.
 */
int get_device_secondwan_port(char *buf, int size) TQ_NOEXCEPT;

/**
 * is_usbethernet_device: whether a uevent file describes a supported USB Ethernet adapter.
 * 1 when its second line names driver r8157, r8152 or ax_usb_nic, or cdc_ether with vendor id
 * 1a86 or fe6 in its third line; 0 otherwise or when the file cannot be read.
 */
int is_usbethernet_device(const char *uevent_path) TQ_NOEXCEPT;

/**
 * get_device_usbwan_port: the interface of a USB Ethernet adapter serving as WAN.
 * When node usb-otg holds "true": the first interface of /sys/class/net whose device/uevent is a
 * supported adapter (and, when "usbethernet.usbwan.ifname" is set, whose name is that one).
 * Returns 0 with the name in buf, else -1.
 */
int get_device_usbwan_port(char *buf, int size) TQ_NOEXCEPT;

/**
 * get_device_art_position: the device name of the factory partition under /dev.
 * Looks in /proc/mtd for an "art" or "factory" partition ("setting0" on ty13), then at the block
 * partitions' labels (blkid), then at the UBI volumes (ubinfo), and returns the first name found,
 * such as "mtd3", "mmcblk0p2" or "ubi0_1", to be released with free(); NULL when none is found.
 * A name that is not a plain device name counts as none.
 */
char *get_device_art_position(void) TQ_NOEXCEPT;

/**
 * get_device_unique_password: the board's 10-character default password.
 * Read with dd from the factory partition at the model's offset; to be released with free();
 * NULL when the partition is not found or the model has no such password. The password is a
 * secret: the library never logs it.
 */
char *get_device_unique_password(void) TQ_NOEXCEPT;

/**
 * get_device_silkprint_name: the label printed on the case beside the second WAN port.
 * "LAN1" on kj43, "WAN/LAN1" on pk90: returns 0 with the label in buf, else -1 (buf untouched).
 */
int get_device_silkprint_name(char *buf, int size) TQ_NOEXCEPT;

/**
 * reduce_version_upgrade_check: whether this board must refuse a firmware version.
 * major and minor are the first two numbers of the version to install. Returns 1 on a pk82 whose
 * Ethernet PHY at address 5 identifies as 03a2:a411 (read with mii_mgr or mdio) for a version
 * below 4.6, else 0.
 */
int reduce_version_upgrade_check(const char *major, const char *minor) TQ_NOEXCEPT;

TQ_END_DECLS

#endif /* TQ_UTILS_DEVICE_H */
