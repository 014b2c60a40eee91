#include "platform/port_map.h"

#include <tq-utils.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/device_name.h"
#include "exec/tool_output.h"
#include "sys/handles.h"
#include "sys/name_chars.h"
#include "uci/config_store.h"

namespace {

constexpr char kPortMap[] = "eth_ports_config_map";

void strip_trailing_blanks(char *s) {
  size_t len = std::strlen(s);
  while (len > 0 && (s[len - 1] == ' ' || s[len - 1] == '\t' || s[len - 1] == '\n' || s[len - 1] == '\r')) --len;
  s[len] = '\0';
}

// An option of a port section into buf, cut to size - 1 bytes, then without trailing blanks; a
// list reads as its values joined by one blank, an absent option as "".
void read_option(const tq::ConfigStore &store, const char *section, const char *option, char *buf, size_t size) {
  const int fits = size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
  store.get(kPortMap, section, option, buf, fits);
  strip_trailing_blanks(buf);
}

// Values from the configuration reach a shell: only what a switch port can be (and interface
// names only what tq::is_interface_name allows).
bool is_switch_port(const char *port) { return tq::is_name_of(port, ""); }

int output_contains(const char *command, const char *needle) {
  const tq::UniqueMalloc<char> out(tq::exec::tool_output(command));
  return out && std::strstr(out.get(), needle) != nullptr ? 1 : 0;
}

}  // namespace

int switch_port_link_up(const char *switch_name, const char *port) noexcept {
  if (switch_name == nullptr || port == nullptr || !is_switch_port(port)) return 0;
  char command[64] = {};
  const char *format = std::strcmp(switch_name, "switch1") == 0 ? "swconfig dev switch1 port %s show"
                                                                : "swconfig dev switch0 port %s show";
  const int n = std::snprintf(command, sizeof command, format, port);
  // The fixed text takes 31 characters, so a port of up to 32 digits fits. A longer one is
  // refused, since the cut command would no longer be the one intended.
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
  // One store handle: the map is read once, pending changes included, as `uci show` sees it.
  const tq::ConfigStore store;
  char section[32];
  for (int i = 0; std::snprintf(section, sizeof section, "@port[%d]", i) > 0 && store.has_section(kPortMap, section);
       ++i) {
    char mode[32] = {}, wan_type[32] = {}, name[64] = {};
    read_option(store, section, "mode", mode, sizeof mode);
    if (std::strcmp(mode, "wan") != 0) continue;
    read_option(store, section, "wan_type", wan_type, sizeof wan_type);
    read_option(store, section, "name", name, sizeof name);
    if (std::strcmp(wan_type, role) != 0 && std::strcmp(name, role) != 0) continue;
    read_option(store, section, "type", type, type_size);
    read_option(store, section, "port", port, port_size);
    read_option(store, section, "switch", switch_name, switch_size);
    return port[0] != '\0' ? 0 : -1;
  }
  return -1;
}
