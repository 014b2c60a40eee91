#include "platform/port_map.h"

#include <tq-utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "device/device_name.h"
#include "exec/tool_output.h"
#include "sys/handles.h"
#include "sys/name_chars.h"
#include "uci/uci_load.h"

namespace {

constexpr char kPortMap[] = "eth_ports_config_map";

void strip_trailing_blanks(char *s) {
  size_t len = std::strlen(s);
  while (len > 0 && (s[len - 1] == ' ' || s[len - 1] == '\t' || s[len - 1] == '\n' || s[len - 1] == '\r')) --len;
  s[len] = '\0';
}

// An option of a port section into buf, cut to size - 1 bytes, then without trailing blanks; a
// list reads as its values joined by one blank, an absent option as "".
void read_option(const tq::uci::Section &section, const char *option, char *buf, size_t size) {
  const tq::uci::Option *o = section.find(option);
  const std::string value = o == nullptr ? std::string() : o->joined();
  const size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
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
    // Read once, pending changes included, as `uci show` sees the map.
    tq::uci::Package map;
    if (!tq::uci::load_current(kPortMap, map)) return -1;
    for (const tq::uci::Section &section : map.sections) {
      if (section.type != "port") continue;
      char mode[32] = {}, wan_type[32] = {}, name[64] = {};
      read_option(section, "mode", mode, sizeof mode);
      if (std::strcmp(mode, "wan") != 0) continue;
      read_option(section, "wan_type", wan_type, sizeof wan_type);
      read_option(section, "name", name, sizeof name);
      if (std::strcmp(wan_type, role) != 0 && std::strcmp(name, role) != 0) continue;
      read_option(section, "type", type, type_size);
      read_option(section, "port", port, port_size);
      read_option(section, "switch", switch_name, switch_size);
      return port[0] != '\0' ? 0 : -1;
    }
  } catch (const std::bad_alloc &) {
  }
  return -1;
}
