#include "internal/program_interface.h"

#include <tq-utils.h>

#include <cstdlib>
#include <cstring>

#include "board/catalogue.h"
#include "bus/bus_client.h"
#include "platform/cable.h"
#include "uci/config_store.h"

namespace {

// The readers take no value longer than this (a pending-changes file is cut off there too).
constexpr int kLongestValue = 1 << 20;

}  // namespace

extern "C" int tq_internal_cable_link(tq_internal_cable which, const char **missing) noexcept {
  static_assert(TQ_INTERNAL_WAN == static_cast<int>(tq::WanCable::kWan) &&
                TQ_INTERNAL_SECONDWAN == static_cast<int>(tq::WanCable::kSecondWan) &&
                TQ_INTERNAL_USBWAN == static_cast<int>(tq::WanCable::kUsbWan));
  const tq::CableLink state = tq::cable_link(static_cast<tq::WanCable>(which));
  if (missing != nullptr) *missing = state.missing;
  return state.link;
}

extern "C" int tq_internal_config_get(const char *config, const char *section, const char *option,
                                      char **value) noexcept {
  const tq::ConfigStore store;
  if (!store) return -1;
  // The store cuts a value to the buffer: one that fills it is read again in a larger one.
  for (int size = 4096;; size *= 2) {
    char *buf = static_cast<char *>(std::malloc(static_cast<size_t>(size)));
    if (buf == nullptr) return -1;
    buf[0] = '\0';
    store.get(config, section, option, buf, size);
    if (static_cast<int>(std::strlen(buf)) < size - 1 || size > kLongestValue) {
      *value = buf;
      return 0;
    }
    std::free(buf);
  }
}

extern "C" int tq_internal_bus_invoke(const char *socket, const char *object, const char *method, const char *args_json,
                                      int timeout_ms, char **reply) noexcept {
  return tq::bus::invoke(object, method, args_json, timeout_ms, reply, socket);
}

extern "C" int tq_internal_switch_reset_kind(void) noexcept {
  switch (tq::board::exact_facts(tq_get_model()).switch_reset) {
    case tq::board::SwitchReset::kNone:
      return 0;
    case tq::board::SwitchReset::kSwconfig:
      return 1;
    case tq::board::SwitchReset::kPhyPower:
      return 2;
  }
  return 0;
}
