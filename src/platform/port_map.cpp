#include "platform/port_map.h"

#include <tq-utils.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "device/device_name.h"
#include "support/handles.h"
#include "support/uci_delta.h"

namespace {

constexpr char kPortMap[] = "eth_ports_config_map";

struct StoreCloser {
  void operator()(tquci_handle *h) const noexcept { tquci_free(h); }
};
using UniqueStore = std::unique_ptr<tquci_handle, StoreCloser>;

void strip_trailing_blanks(char *s) {
  size_t len = std::strlen(s);
  while (len > 0 && (s[len - 1] == ' ' || s[len - 1] == '\t' || s[len - 1] == '\n' || s[len - 1] == '\r')) --len;
  s[len] = '\0';
}

// The port sections as `uci show` names them, pending changes included: named ones by name,
// anonymous ones as "@port[n]", n counting port sections only. Empty when the map is missing or
// does not parse.
std::vector<std::string> port_sections() {
  std::vector<std::string> names;
  tq::uci::Package map;
  if (!tq::uci::load_current(kPortMap, map)) return names;
  size_t index = 0;
  for (const tq::uci::Section &s : map.sections) {
    if (s.type != "port") continue;
    names.push_back(s.anonymous ? "@port[" + std::to_string(index) + "]" : s.name);
    ++index;
  }
  return names;
}

void read_section_option(tquci_handle *store, const std::string &section, const char *option, char *buf,
                         size_t size) {
  char key[160] = {};
  std::snprintf(key, sizeof key, "%s.%s.%s", kPortMap, section.c_str(), option);
  port_map_read_option(store, key, buf, size);
}

// Values from the configuration reach a shell: only what a switch port can be (and interface
// names only what tq::is_interface_name allows).
bool is_switch_port(const char *port) {
  if (port[0] == '\0') return false;
  for (const char *p = port; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

int output_contains(const char *command, const char *needle) {
  const tq::UniqueMalloc<char> out(getShellCommandReturnDynamic(command));
  return out && std::strstr(out.get(), needle) != nullptr ? 1 : 0;
}

}  // namespace

void port_map_read_option(tquci_handle *handle, const char *key, char *buf, size_t size) noexcept {
  if (handle == nullptr || key == nullptr || buf == nullptr || size == 0) return;
  tquci_get(handle, key, buf, size > INT_MAX ? INT_MAX : static_cast<int>(size));
  strip_trailing_blanks(buf);
}

int switch_port_link_up(const char *switch_name, const char *port) noexcept {
  if (switch_name == nullptr || port == nullptr || !is_switch_port(port)) return 0;
  char command[64] = {};
  const char *format = std::strcmp(switch_name, "switch1") == 0 ? "swconfig dev switch1 port %s show"
                                                                 : "swconfig dev switch0 port %s show";
  const int n = std::snprintf(command, sizeof command, format, port);
  if (n < 0 || static_cast<size_t>(n) >= sizeof command) return 0;
  return output_contains(command, "link:up");
}

int ethernet_link_detected(const char *ifname) noexcept {
  if (ifname == nullptr || !tq::is_interface_name(ifname)) return 0;
  char command[64] = {};
  std::snprintf(command, sizeof command, "ethtool %s", ifname);
  return output_contains(command, "Link detected: yes");
}

extern "C" int platform_get_actual_port_by_role(const char *role, char *type, size_t type_size, char *switch_name,
                                                size_t switch_size, char *port, size_t port_size) noexcept {
  if (role == nullptr || role[0] == '\0' || type == nullptr || switch_name == nullptr || port == nullptr ||
      type_size == 0 || switch_size == 0 || port_size == 0)
    return -1;
  type[0] = switch_name[0] = port[0] = '\0';
  try {
    const std::vector<std::string> sections = port_sections();
    if (sections.empty()) return -1;
    const UniqueStore store(tquci_init());
    if (!store) return -1;
    for (const std::string &section : sections) {
      char mode[32] = {}, wan_type[32] = {}, name[64] = {};
      read_section_option(store.get(), section, "mode", mode, sizeof mode);
      if (std::strcmp(mode, "wan") != 0) continue;
      read_section_option(store.get(), section, "wan_type", wan_type, sizeof wan_type);
      read_section_option(store.get(), section, "name", name, sizeof name);
      if (std::strcmp(wan_type, role) != 0 && std::strcmp(name, role) != 0) continue;
      read_section_option(store.get(), section, "type", type, type_size);
      read_section_option(store.get(), section, "port", port, port_size);
      read_section_option(store.get(), section, "switch", switch_name, switch_size);
      return port[0] != '\0' ? 0 : -1;
    }
  } catch (const std::bad_alloc &) {
  }
  return -1;
}

namespace tq {

int port_map_link_up(const char *role) noexcept {
  char type[16] = {}, switch_name[16] = {}, port[32] = {};
  if (platform_get_actual_port_by_role(role, type, sizeof type, switch_name, sizeof switch_name, port, sizeof port) !=
      0)
    return 0;
  return std::strcmp(type, "gsw") == 0 ? switch_port_link_up(switch_name, port) : ethernet_link_detected(port);
}

}  // namespace tq
