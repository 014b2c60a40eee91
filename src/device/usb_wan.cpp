#include <dirent.h>
#include <tq-utils.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "device/hardware.h"
#include "sys/handles.h"
#include "sys/sys_file.h"
#include "sys/sys_path.h"
#include "uci/config_store.h"

namespace {

// Drivers that serve only USB Ethernet adapters, and vendors whose CDC Ethernet adapters we carry.
constexpr std::array<const char *, 3> kAdapterDrivers = {"r8157", "r8152", "ax_usb_nic"};
// The kernel prints USB vendor ids in hexadecimal without leading zeros, so 0x0fe6 appears as fe6.
constexpr std::array<const char *, 2> kCdcEtherVendors = {"1a86", "fe6"};
constexpr std::size_t kMaxConfiguredName = 7;

bool read_uevent_line(const char *path, int line, char (&buf)[32]) {
  return tq::read_sys_line(path, buf, sizeof buf, line);
}

}  // namespace

extern "C" int is_usbethernet_device(const char *uevent) noexcept {
  if (uevent == nullptr) return 0;
  char driver[32] = {};
  if (!read_uevent_line(uevent, 2, driver)) return 0;
  // A substring search, since the line also carries its key, as in DRIVER=r8152.
  for (const char *name : kAdapterDrivers)
    if (std::strstr(driver, name) != nullptr) return 1;
  if (std::strstr(driver, "cdc_ether") == nullptr) return 0;

  char product[32] = {};
  if (!read_uevent_line(uevent, 3, product)) return 0;
  const char *equals = std::strchr(product, '=');
  if (equals == nullptr) return 0;
  const char *slash = std::strchr(equals + 1, '/');
  if (slash == nullptr) return 0;
  // The vendor is the text between the equals sign and the first slash: PRODUCT=1a86/1/2 gives
  // 1a86.
  const std::string_view vendor(equals + 1, static_cast<std::size_t>(slash - equals - 1));
  if (vendor.size() > 6) return 0;
  for (const char *id : kCdcEtherVendors)
    if (vendor.find(id) != std::string_view::npos) return 1;
  return 0;
}

extern "C" int get_device_usbwan_port(char *buf, int size) noexcept {
  if (buf == nullptr || size < 1) return -1;
  char otg[16] = {};
  if (tq::read_hw_key(tq::hw_key("usb_otg"), otg, sizeof otg) != 0) return -1;
  if (std::strstr(otg, "true") == nullptr) return -1;

  const tq::UniqueDir dir(opendir(tq::SysPath("/sys/class/net/")));
  if (!dir) return -1;
  const tq::ConfigStore store;
  if (!store) return -1;
  // Room for one byte more than a name may have, so a longer name is seen and matches nothing.
  char configured[kMaxConfiguredName + 2] = {};
  store.get("usbethernet", "usbwan", "ifname", configured, sizeof configured);
  if (std::strlen(configured) > kMaxConfiguredName) return -1;

  while (const dirent *entry = readdir(dir.get())) {
    const char *name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (configured[0] != '\0' && std::strcmp(name, configured) != 0) continue;
    const tq::SysPath uevent = tq::SysPath::format("/sys/class/net/%s/device/uevent", name);
    if (!uevent.ok() || access(uevent, F_OK) != 0 || is_usbethernet_device(uevent) == 0) continue;
    std::snprintf(buf, static_cast<std::size_t>(size), "%s", name);
    return 0;
  }
  return -1;
}
