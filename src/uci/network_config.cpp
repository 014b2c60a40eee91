#include "uci/network_config.h"

#include <new>
#include <string>

#include "sys/sys_path.h"
#include "uci/uci_text.h"
#include "uci/uci_writer.h"

namespace tq::network_config {

namespace {

uci::Section *find_device(uci::Package &package, const char *device) {
  for (uci::Section &s : package.sections) {
    if (s.type != "device") continue;
    const uci::Option *name = s.find("name");
    if (name != nullptr && !name->is_list && name->values.size() == 1 && name->values[0] == device) return &s;
  }
  return nullptr;
}

}  // namespace

bool set_device_option(const char *device, const char *option, const char *value) noexcept {
  if (device == nullptr || option == nullptr || value == nullptr || !uci::valid_name(option)) return false;
  // Where readers find the configuration, the override folder included, as libuci commits it.
  const SysPath path = uci::config_path("network");
  if (!path.ok()) return false;
  try {
    uci::LockedConfigFile file;
    if (!file.open(path)) return false;
    uci::Package package;
    if (!uci::parse(file.text(), package)) return false;
    uci::Section *section = find_device(package, device);
    if (section == nullptr) return false;
    uci::set_option(*section, option, value);
    return file.replace(uci::format(package));
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace tq::network_config
