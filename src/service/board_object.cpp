#include "service/board_object.h"

#include <tq-utils.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "service/board_values.h"
#include "service/reply_buf.h"

extern "C" {
#include <libubus.h>
}

namespace tq::service {

namespace {

// One fixed type per member, the one info --json gives: counts are numbers, yes/no answers
// booleans, everything else (serial numbers, ports, codes that may be all digits) strings, and an
// absent value null, so that a caller sees every member on every board.
void add_typed(blob_buf &out, const char *name, const Value &v) {
  switch (v.kind) {
    case Value::kAbsent:
      blobmsg_add_field(&out, BLOBMSG_TYPE_UNSPEC, name, nullptr, 0);
      return;
    case Value::kFlag:
      blobmsg_add_u8(&out, name, v.number != 0);
      return;
    case Value::kNumber:
      blobmsg_add_u64(&out, name, static_cast<uint64_t>(v.number));
      return;
    case Value::kText:
      blobmsg_add_string(&out, name, v.text.c_str());
      return;
  }
}

const char *string_arg(blob_attr *const *args) { return args[0] != nullptr ? blobmsg_get_string(args[0]) : nullptr; }

int info(blob_attr *const *, blob_buf &reply) {
  for (const Section &s : info_sections()) {
    void *table = s.name != nullptr ? blobmsg_open_table(&reply, s.name) : nullptr;
    for (const NamedValue &v : s.values)
      if (!v.slow) add_typed(reply, v.name, v.read());
    if (table != nullptr) blobmsg_close_table(&reply, table);
  }
  return UBUS_STATUS_OK;
}

// Any member info shows, by the name get takes: {"NAME": value}, null when the board has none. The
// password is no such member: it is never served.
int get(blob_attr *const *args, blob_buf &reply) {
  const char *name = string_arg(args);
  if (name == nullptr) return UBUS_STATUS_INVALID_ARGUMENT;
  const NamedValue *named = find_value(name);
  if (named == nullptr) return UBUS_STATUS_NOT_FOUND;
  add_typed(reply, name, named->read());
  return UBUS_STATUS_OK;
}

// Values read from files answer at once. These run a program (fw_printenv for the partner code
// until it is cached and for the firmware addresses, dd for the silkprint name, ls for simo) or wait
// on a local service (the slow ones).
constexpr std::string_view kRunPrograms[] = {"partner", "firmware_url", "firmware_rc_url", "silkprint", "simo"};

bool get_is_slow(blob_attr *const *args) {
  const char *name = string_arg(args);
  const NamedValue *named = name != nullptr ? find_value(name) : nullptr;
  if (named == nullptr) return false;
  return named->slow ||
         std::find(std::begin(kRunPrograms), std::end(kRunPrograms), named->name) != std::end(kRunPrograms);
}

int cable(blob_attr *const *args, blob_buf &reply) {
  const char *name = string_arg(args);
  tq_internal_cable which;
  if (name == nullptr || !cable_named(name, which)) return UBUS_STATUS_INVALID_ARGUMENT;
  const char *missing = nullptr;
  const int link = tq_internal_cable_link(which, &missing);
  if (link < 0) {
    add_typed(reply, "link", Value::absent());
    blobmsg_add_string(&reply, "missing", missing);
  } else {
    blobmsg_add_u8(&reply, "link", link != 0);
  }
  return UBUS_STATUS_OK;
}

int port(blob_attr *const *args, blob_buf &reply) {
  const char *role = string_arg(args);
  if (role == nullptr) return UBUS_STATUS_INVALID_ARGUMENT;
  char type[32] = "", switch_name[32] = "", number[32] = "";
  if (platform_get_actual_port_by_role(role, type, sizeof type, switch_name, sizeof switch_name, number,
                                       sizeof number) != 0)
    return UBUS_STATUS_NOT_FOUND;
  blobmsg_add_string(&reply, "type", type);
  add_typed(reply, "switch", switch_name[0] != '\0' ? Value::of(switch_name) : Value::absent());
  blobmsg_add_string(&reply, "port", number);
  return UBUS_STATUS_OK;
}

bool always(blob_attr *const *) { return true; }
bool never(blob_attr *const *) { return false; }

// The firmware's reload waits 10 ms for its answer: these only log, so they answer at once.
template <const char *Action>
int log_action(blob_attr *const *, blob_buf &) {
  std::printf("network %s -> 0\n", Action);
  std::fflush(stdout);
  return UBUS_STATUS_OK;
}

constexpr blobmsg_policy kName[] = {{"name", BLOBMSG_TYPE_STRING}};
constexpr blobmsg_policy kWhich[] = {{"which", BLOBMSG_TYPE_STRING}};
constexpr blobmsg_policy kRole[] = {{"role", BLOBMSG_TYPE_STRING}};

constexpr BusMethod kBoardMethods[] = {
    {"info", {}, info, always},
    {"get", kName, get, get_is_slow},
    {"cable", kWhich, cable, always},  // swconfig or ethtool, by model
    {"port", kRole, port, never},
};

constexpr char kReload[] = "reload";
constexpr char kRestart[] = "restart";
constexpr BusMethod kNetworkMethods[] = {
    {"reload", {}, log_action<kReload>, never},
    {"restart", {}, log_action<kRestart>, never},
};

constexpr size_t kMaxArgs = 1;

template <class Use>
auto with_args(const BusMethod &method, blob_attr *msg, Use use) {
  blob_attr *args[kMaxArgs] = {};
  static_assert(kMaxArgs >= 1);
  if (msg != nullptr && !method.policy.empty())
    blobmsg_parse(method.policy.data(), static_cast<int>(method.policy.size()), args, blob_data(msg), blob_len(msg));
  return use(static_cast<blob_attr *const *>(args));
}

}  // namespace

int answer_call(const BusMethod &method, blob_attr *msg, blob_buf &reply) {
  return with_args(method, msg, [&](blob_attr *const *args) { return method.answer(args, reply); });
}

bool call_is_slow(const BusMethod &method, blob_attr *msg) {
  return with_args(method, msg, [&](blob_attr *const *args) { return method.slow(args); });
}

std::string kept_args(const BusMethod &method, blob_attr *msg) {
  ReplyBuf kept;
  with_args(method, msg, [&](blob_attr *const *args) {
    for (size_t i = 0; i < method.policy.size(); ++i)
      if (args[i] != nullptr) blob_put_raw(&kept.get(), args[i], blob_pad_len(args[i]));
    return 0;
  });
  return std::string(reinterpret_cast<const char *>(kept.get().head), blob_raw_len(kept.get().head));
}

const BusObject &board_object() {
  static constexpr BusObject object{"tq", kBoardMethods, true};
  return object;
}

const BusObject &network_object() {
  static constexpr BusObject object{"network", kNetworkMethods};
  return object;
}

}  // namespace tq::service
