#include "bus_board.h"

#include <tq-utils.h>

#include <mutex>
#include <string>
#include <string_view>

#include "bus/server/bus_wire.h"
#include "commands.h"
#include "values.h"

namespace tqutil {

namespace {

using tq::bus::Blob;
using tq::bus::Reply;

// The library's board queries are not made for concurrent callers; the bus runs methods in parallel.
std::mutex board_mutex;

// One fixed type per member, the one info --json gives: counts are numbers, yes/no answers
// booleans, everything else (serial numbers, ports, codes that may be all digits) strings. Absent
// members are left out.
void add_typed(Blob &out, const char *name, const Value &v) {
  switch (v.kind) {
    case Value::kAbsent:
      return;
    case Value::kFlag:
      out.add_bool(name, v.number != 0);
      return;
    case Value::kNumber:
      out.add_int64(name, v.number);
      return;
    case Value::kText:
      out.add_string(name, v.text);
      return;
  }
}

int info(std::string_view, Reply &reply) {
  const std::lock_guard<std::mutex> lock(board_mutex);
  for (const Section &s : info_sections()) {
    const size_t at = s.name != nullptr ? reply.data.open(s.name, false) : 0;
    for (const NamedValue &v : s.values)
      if (!v.slow) add_typed(reply.data, v.name, v.read());
    if (s.name != nullptr) reply.data.close(at);
  }
  reply.with_data = true;
  return tq::bus::kOk;
}

// Any member info shows, by the name get takes: {"NAME": value}. The password is never served.
int get(std::string_view args, Reply &reply) {
  const char *name = tq::bus::find_string(args, "name");
  if (name == nullptr) return tq::bus::kInvalidArgument;
  const std::lock_guard<std::mutex> lock(board_mutex);
  const NamedValue *named = find_value(name);
  if (named == nullptr) return tq::bus::kNotFound;
  const Value v = named->read();
  if (!v.present()) return tq::bus::kNoData;
  add_typed(reply.data, name, v);
  reply.with_data = true;
  return tq::bus::kOk;
}

int cable(std::string_view args, Reply &reply) {
  const char *which = tq::bus::find_string(args, "which");
  if (which == nullptr) return tq::bus::kInvalidArgument;
  const std::string_view w = which;
  const std::lock_guard<std::mutex> lock(board_mutex);
  int up;
  if (w == "wan")
    up = platform_check_wan_cable();
  else if (w == "secondwan")
    up = platform_check_secondwan_cable();
  else if (w == "usbwan")
    up = platform_check_usbwan_cable();
  else
    return tq::bus::kInvalidArgument;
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
