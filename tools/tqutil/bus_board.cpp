#include "bus_board.h"

#include <tq-utils.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "support/bus_wire.h"

namespace tqutil {

namespace {

using tq::bus::Blob;
using tq::bus::Reply;

// The library's board queries are not made for concurrent callers; the bus runs methods in parallel.
std::mutex board_mutex;

// One fixed type per member: counts are numbers, yes/no answers booleans, everything else (serial
// numbers, ports, codes that may be all digits) strings. Absent members are left out.
constexpr std::string_view kNumbers[] = {"modem_reset", "flash_size_kib", "firmware_max_size"};

bool is_number(std::string_view name) {
  for (std::string_view n : kNumbers)
    if (n == name) return true;
  return false;
}

void add_typed(Blob &out, const Entry &e, bool flags) {
  if (!e.present) return;
  if (is_number(e.name)) out.add_int64(e.name, std::strtoll(e.value.c_str(), nullptr, 10));
  else if (flags && (e.value == "yes" || e.value == "no")) out.add_bool(e.name, e.value == "yes");
  else out.add_string(e.name, e.value);
}

void add_group(Blob &out, const char *name, const std::vector<Entry> &entries, bool flags) {
  const size_t at = name != nullptr ? out.open(name, false) : 0;
  for (const Entry &e : entries) add_typed(out, e, flags);
  if (name != nullptr) out.close(at);
}

int info(std::string_view, Reply &reply) {
  const std::lock_guard<std::mutex> lock(board_mutex);
  add_group(reply.data, nullptr, board_values(), false);
  add_group(reply.data, "capabilities", capabilities(false), true);
  add_group(reply.data, "platform", platform_values(), true);
  reply.with_data = true;
  return tq::bus::kOk;
}

// Any member info shows, by name: {"NAME": value}.
int get(std::string_view args, Reply &reply) {
  const char *name = tq::bus::find_string(args, "name");
  if (name == nullptr) return tq::bus::kInvalidArgument;
  const std::lock_guard<std::mutex> lock(board_mutex);
  const std::vector<Entry> groups[] = {board_values(), capabilities(false), platform_values()};
  for (size_t g = 0; g < std::size(groups); ++g) {
    for (const Entry &e : groups[g]) {
      if (e.name != name) continue;
      if (!e.present) return tq::bus::kNoData;
      add_typed(reply.data, e, g > 0);
      reply.with_data = true;
      return tq::bus::kOk;
    }
  }
  return tq::bus::kNotFound;
}

int cable(std::string_view args, Reply &reply) {
  const char *which = tq::bus::find_string(args, "which");
  if (which == nullptr) return tq::bus::kInvalidArgument;
  const std::string_view w = which;
  const std::lock_guard<std::mutex> lock(board_mutex);
  int up;
  if (w == "wan") up = platform_check_wan_cable();
  else if (w == "secondwan") up = platform_check_secondwan_cable();
  else if (w == "usbwan") up = platform_check_usbwan_cable();
  else return tq::bus::kInvalidArgument;
  reply.data.add_bool("link", up != 0);
  reply.with_data = true;
  return tq::bus::kOk;
}

int port(std::string_view args, Reply &reply) {
  const char *role = tq::bus::find_string(args, "role");
  if (role == nullptr) return tq::bus::kInvalidArgument;
  char type[32] = "", switch_name[32] = "", number[32] = "";
  const std::lock_guard<std::mutex> lock(board_mutex);
  if (platform_get_actual_port_by_role(role, type, sizeof type, switch_name, sizeof switch_name, number,
                                       sizeof number) != 0)
    return tq::bus::kNotFound;
  reply.data.add_string("type", type);
  if (switch_name[0] != '\0') reply.data.add_string("switch", switch_name);
  reply.data.add_string("port", number);
  reply.with_data = true;
  return tq::bus::kOk;
}

}  // namespace

void add_board_service(tq::bus::Server &server) {
  server.add("tq", "info", info);
  server.add("tq", "get", get, {{"name", tq::bus::kString}});
  server.add("tq", "cable", cable, {{"which", tq::bus::kString}});
  server.add("tq", "port", port, {{"role", tq::bus::kString}});
}

}  // namespace tqutil
