/*
 * Ties each value name to a plain reader function in three constant tables and finds entries by
 * name. A lookup reads nothing: find_value returns a table entry, and the library is asked when
 * the caller runs that entry's read(), again on each run. The templates turn the library's return
 * conventions into a Value, so one table can mix texts, flags and numbers. Entries live as long as
 * the program, so callers may keep the pointers.
 */
#include "service/board_values.h"

#include <tq-utils.h>

namespace tq::service {

namespace {

// The library function is a template argument, so each instance is an ordinary function that fits
// NamedValue::read. Any nonzero answer, not just 1, becomes yes.
template <int (*Ask)()>
Value flag_of() {
  return Value::flag(Ask() != 0);
}

template <int (*Read)(char *, int)>
Value text_of() {
  // Starts empty, so a reader that returns 0 without writing anything still yields absent.
  char buf[256] = "";
  const bool ok = Read(buf, sizeof buf) == 0 && buf[0] != '\0';
  return ok ? Value::of(buf) : Value::absent();
}

Value model() {
  // Null is tested first because Value::of builds a std::string, which must not be given a null
  // pointer.
  const char *m = tq_get_model();
  return m != nullptr && m[0] != '\0' ? Value::of(m) : Value::absent();
}

constexpr NamedValue kBoardValues[] = {
    {"model", model},
    {"mac", text_of<read_tq_mac>},
    {"sn", text_of<read_tq_sn>},
    {"sn_bak", text_of<read_tq_sn_bak>},
    {"ddns", text_of<read_tq_ddns>},
    {"country_code", text_of<read_tq_country_code>},
    {"submodel", text_of<read_tq_submodel>},
    {"wan", text_of<get_device_wan_port>},
    {"lan", text_of<get_device_lan_port>},
    {"usb_port", text_of<get_device_usb_port>},
    {"radio", text_of<get_device_radio>},
    {"reset_button", text_of<get_device_reset_button>},
    {"microsd", text_of<get_device_microsd>},
    {"sim", text_of<get_device_sim>},
    {"buildin_modem", text_of<get_device_buildin_modem_port>},
    {"switch_button", text_of<get_device_switch_button>},
    {"flash_size", text_of<get_device_flash_size>},
    {"temperature", text_of<get_device_temperature_path>},
    {"usb_reset", text_of<get_device_usb_reset>},
    {"firmware_version", text_of<get_device_firmware_version>},
    {"firmware_date", text_of<get_device_firmware_date>},
    {"partner", text_of<read_tq_partner>},
    {"silkprint", text_of<get_device_silkprint_name>},
    {"secondwan_port", text_of<get_device_secondwan_port>},
    {"usbwan_port", text_of<get_device_usbwan_port>},
};

// Kept as a number, not a flag: an answer of 2 stays 2 instead of becoming yes.
Value modem_reset() { return Value::count(device_has_modem_reset()); }

// device_has_esim waits up to 8 s for a local service, so info asks it only with --esim.
constexpr NamedValue kCapabilities[] = {
    {"usb", flag_of<device_has_usb>},
    {"nand", flag_of<device_has_nand>},
    {"mcu", flag_of<device_has_mcu>},
    {"fan", flag_of<device_has_fan>},
    {"nowds", flag_of<device_has_nowds>},
    {"noled", flag_of<device_noled>},
    {"temperature", flag_of<device_has_temperature>},
    {"switch_button", flag_of<device_has_switch_button>},
    {"buildin_modem", flag_of<device_has_buildin_modem>},
    {"usb_reset", flag_of<device_has_usb_reset>},
    {"screen", flag_of<device_has_screen>},
    {"lcd_sched", flag_of<device_lcd_sched>},
    {"simo", flag_of<device_has_simo>},
    {"modem_reset", modem_reset},
    {"esim", flag_of<device_has_esim>, true},
};

Value flash_size_kib() { return Value::count(platform_get_flash_size()); }

Value firmware_max_size() {
  // Zero and negative sizes become absent, whereas flash_size_kib passes on whatever number it
  // gets.
  const int64_t size = platform_get_firmware_max_size();
  return size > 0 ? Value::count(size) : Value::absent();
}

template <bool RcChannel>
Value firmware_url() {
  char url[256] = "", rc_url[256] = "";
  // One call fills both buffers and each instance keeps one. The result is judged by the text
  // alone: a buffer left empty means absent.
  platform_get_frimware_url(url, sizeof url, rc_url, sizeof rc_url);
  const char *chosen = RcChannel ? rc_url : url;
  return chosen[0] != '\0' ? Value::of(chosen) : Value::absent();
}

Value wan_mac() {
  char mac[32] = "";
  return platform_get_wan_mac(mac, sizeof mac) == 0 ? Value::of(mac) : Value::absent();
}

Value ovpn_default_cipher() {
  const char *cipher = platform_get_ovpn_default_cipher();
  return cipher != nullptr ? Value::of(cipher) : Value::absent();
}

constexpr NamedValue kPlatform[] = {
    {"flash_size_kib", flash_size_kib},
    {"firmware_max_size", firmware_max_size},
    {"firmware_url", firmware_url<false>},
    {"firmware_rc_url", firmware_url<true>},
    {"wan_mac", wan_mac},
    {"ovpn_default_cipher", ovpn_default_cipher},
    {"dual_firmware", flag_of<platform_support_dual_firmware>},
    {"partition_layout", flag_of<platform_is_partition_layout>},
    {"mesh_subnet_upgrade", flag_of<platform_support_mesh_subnet_upgrade>},
    {"tethering", flag_of<platform_support_tethering>},
    {"mt_series", flag_of<platform_is_mt_series>},
    {"describe_interface", flag_of<use_device_describe_interface>},
};

const NamedValue *find_in(const Section &s, std::string_view name) {
  for (const NamedValue &v : s.values)
    if (v.name == name) return &v;
  return nullptr;
}

}  // namespace

std::span<const Section> info_sections() {
  static const Section all[] = {{nullptr, kBoardValues}, {"capabilities", kCapabilities}, {"platform", kPlatform}};
  return all;
}

// "capabilities.usb" names its section; a bare name is the first section's that shows it.
const NamedValue *find_value(std::string_view name) {
  for (const Section &s : info_sections()) {
    const std::string_view prefix = s.name != nullptr ? s.name : "";
    // For "capabilities.usb" the prefix has 12 characters, name[12] is the dot and "usb" is looked
    // up. The size test keeps that index in range. A qualified name is final: "platform.usb" gives
    // nullptr, although capabilities has usb.
    if (!prefix.empty() && name.size() > prefix.size() && name.starts_with(prefix) && name[prefix.size()] == '.')
      return find_in(s, name.substr(prefix.size() + 1));
  }
  // Section order settles duplicates: bare "temperature" gives the board's text, and the yes/no
  // answer needs "capabilities.temperature".
  for (const Section &s : info_sections())
    if (const NamedValue *v = find_in(s, name)) return v;
  return nullptr;
}

bool cable_named(std::string_view name, tq_internal_cable &which) {
  if (name == "wan")
    which = TQ_INTERNAL_WAN;
  else if (name == "secondwan")
    which = TQ_INTERNAL_SECONDWAN;
  else if (name == "usbwan")
    which = TQ_INTERNAL_USBWAN;
  else
    return false;
  // Reached only with `which` set; on false it is left untouched, so callers must test the result
  // first.
  return true;
}

}  // namespace tq::service
