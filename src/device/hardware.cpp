#include "device/hardware.h"

#include <tq-utils.h>

#include <atomic>
#include <cstring>
#include <mutex>  // std::lock_guard

#include "sys/plain_mutex.h"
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

SysPath hw_node_path(const HwKey &key) noexcept {
  const char *node = key.node.c_str();
  return node[0] == '/' ? SysPath(node) : SysPath(kHwInfoFolder, node);
}

int read_hw_key(const HwKey &key, char *buf, int size, HwSource source) noexcept {
  if (buf == nullptr || size < 1) return -1;
  if (source == HwSource::kOverrideThenNode && key.override_option == HwOverride::kByName &&
      read_board_override(key.name.c_str(), buf, size) == 0)
    return 0;
  return read_sys_line(hw_node_path(key), buf, size) ? 0 : -1;
}

bool has_hw_key(const HwKey &key) noexcept {
  char value[48] = {};
  return read_hw_key(key, value, sizeof value) == 0;
}

}  // namespace tq

// The kind check keeps a presence-only or numeric key from growing a text getter by mistake.
#define TQ_HW_GETTER(function, key_name)                                  \
  extern "C" int function(char *buf, int size) noexcept {                 \
    constexpr const tq::HwKey &key = tq::hw_key(key_name);                \
    static_assert(key.kind == tq::HwKind::kText, key_name " is no text"); \
    return tq::read_hw_key(key, buf, size);                               \
  }

TQ_HW_GETTER(read_tq_mac, "device_mac")
TQ_HW_GETTER(read_tq_sn, "device_sn")
TQ_HW_GETTER(read_tq_sn_bak, "device_sn_bak")
TQ_HW_GETTER(read_tq_ddns, "device_ddns")
TQ_HW_GETTER(read_tq_country_code, "country_code")
TQ_HW_GETTER(read_tq_submodel, "device_submodel")
TQ_HW_GETTER(get_device_wan_port, "wan")
TQ_HW_GETTER(get_device_lan_port, "lan")
TQ_HW_GETTER(get_device_usb_port, "usb_port")
TQ_HW_GETTER(get_device_radio, "radio")
TQ_HW_GETTER(get_device_reset_button, "reset_button")
TQ_HW_GETTER(get_device_microsd, "microsd")
TQ_HW_GETTER(get_device_sim, "sim")
TQ_HW_GETTER(get_device_buildin_modem_port, "build_in_modem")
TQ_HW_GETTER(get_device_switch_button, "switch_button")
TQ_HW_GETTER(get_device_flash_size, "flash_size")
TQ_HW_GETTER(get_device_temperature_path, "temperature")
TQ_HW_GETTER(get_device_usb_reset, "usb_reset")
TQ_HW_GETTER(get_device_firmware_version, "tqversion")
TQ_HW_GETTER(get_device_firmware_date, "version_date")

namespace {

// Filled once with the first non-empty model code, then never changed. The lock only guards the
// fill; readers of a published model take the atomic fast path.
char model_cache[32];
std::atomic<bool> model_cached{false};
tq::PlainMutex model_fill;

}  // namespace

extern "C" const char *tq_get_model(void) noexcept {
  if (model_cached.load(std::memory_order_acquire)) return model_cache;
  const std::lock_guard<tq::PlainMutex> lock(model_fill);
  if (model_cached.load(std::memory_order_relaxed)) return model_cache;
  char model[sizeof model_cache] = {};
  if (tq::read_hw_key(tq::hw_key("model"), model, sizeof model) != 0) return nullptr;
  if (model[0] == '\0') return "";  // an empty node: not kept, the next call looks again
  static_assert(sizeof model == sizeof model_cache);
  std::memcpy(model_cache, model, sizeof model_cache);
  model_cached.store(true, std::memory_order_release);
  return model_cache;
}
