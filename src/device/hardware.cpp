#include "device/hardware.h"

#include <tq-utils.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "sys/sys_file.h"
#include "sys/sys_path.h"
#include "uci/config_store.h"

int read_board_override(const char *name, char *buf, int size) noexcept {
  if (name == nullptr || buf == nullptr || size < 1) return -1;
  const tq::ConfigStore store;
  if (!store.get("board_special", "hardware", name, buf, size)) return -1;
  return buf[0] != '\0' ? 0 : -1;
}

namespace tq {

int read_hw_value(const char *override_name, const char *node, char *buf, int size) noexcept {
  if (buf == nullptr || size < 1) return -1;
  if (read_board_override(override_name, buf, size) == 0) return 0;
  if (read_sys_line(SysPath(node), buf, size) != 0) return -1;
  strip_trailing_newline(buf);
  return 0;
}

}  // namespace tq

#define TQ_HW_GETTER(function, override_name, node) \
  extern "C" int function(char *buf, int size) noexcept { return tq::read_hw_value(override_name, node, buf, size); }

TQ_HW_GETTER(read_tq_mac, "device_mac", "/proc/tq-hw-info/device_mac")
TQ_HW_GETTER(read_tq_sn, "device_sn", "/proc/tq-hw-info/device_sn")
TQ_HW_GETTER(read_tq_sn_bak, "device_sn_bak", "/proc/tq-hw-info/device_sn_bak")
TQ_HW_GETTER(read_tq_ddns, "device_ddns", "/proc/tq-hw-info/device_ddns")
TQ_HW_GETTER(read_tq_country_code, "country_code", "/proc/tq-hw-info/country_code")
TQ_HW_GETTER(read_tq_submodel, "device_submodel", "/proc/tq-hw-info/device_submodel")
TQ_HW_GETTER(get_device_wan_port, "wan", "/proc/tq-hw-info/wan")
TQ_HW_GETTER(get_device_lan_port, "lan", "/proc/tq-hw-info/lan")
TQ_HW_GETTER(get_device_usb_port, "usb_port", "/proc/tq-hw-info/usb-port")
TQ_HW_GETTER(get_device_radio, "radio", "/proc/tq-hw-info/radio")
TQ_HW_GETTER(get_device_reset_button, "reset_button", "/proc/tq-hw-info/reset-button")
TQ_HW_GETTER(get_device_microsd, "microsd", "/proc/tq-hw-info/microsd")
TQ_HW_GETTER(get_device_sim, "sim", "/proc/tq-hw-info/sim")
TQ_HW_GETTER(get_device_buildin_modem_port, "build_in_modem", "/proc/tq-hw-info/build-in-modem")
TQ_HW_GETTER(get_device_switch_button, "switch_button", "/proc/tq-hw-info/switch-button")
TQ_HW_GETTER(get_device_flash_size, "flash_size", "/proc/tq-hw-info/flash_size")
TQ_HW_GETTER(get_device_temperature_path, "temperature", "/proc/tq-hw-info/temperature")
TQ_HW_GETTER(get_device_usb_reset, "usb_reset", "/proc/tq-hw-info/usb-reset")
TQ_HW_GETTER(get_device_firmware_version, "tqversion", "/etc/tqversion")
TQ_HW_GETTER(get_device_firmware_date, "version_date", "/etc/version.date")

namespace {

// Filled once with the first non-empty model code, then never changed. The lock only guards the
// fill; readers of a published model take the atomic fast path.
char model_cache[32];
std::atomic<bool> model_cached{false};
std::mutex model_fill;

}  // namespace

extern "C" const char *tq_get_model(void) noexcept {
  if (model_cached.load(std::memory_order_acquire)) return model_cache;
  const std::lock_guard<std::mutex> lock(model_fill);
  if (model_cached.load(std::memory_order_relaxed)) return model_cache;
  char model[sizeof model_cache] = {};
  if (read_board_override("model", model, sizeof model) != 0) {
    if (tq::read_sys_line(tq::SysPath("/proc/tq-hw-info/model"), model, sizeof model) != 0) return nullptr;
    strip_trailing_newline(model);
  }
  if (model[0] == '\0') return "";  // an empty node: not kept, the next call looks again
  static_assert(sizeof model == sizeof model_cache);
  std::memcpy(model_cache, model, sizeof model_cache);
  model_cached.store(true, std::memory_order_release);
  return model_cache;
}
