#include <tq-utils.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "commands.h"

namespace tqutil {

namespace {

struct Value {
  std::string_view name;
  int (*read)(char *, int);
};

constexpr Value kValues[] = {
    {"mac", read_tq_mac},
    {"sn", read_tq_sn},
    {"sn_bak", read_tq_sn_bak},
    {"ddns", read_tq_ddns},
    {"country_code", read_tq_country_code},
    {"submodel", read_tq_submodel},
    {"wan", get_device_wan_port},
    {"lan", get_device_lan_port},
    {"usb_port", get_device_usb_port},
    {"radio", get_device_radio},
    {"reset_button", get_device_reset_button},
    {"microsd", get_device_microsd},
    {"sim", get_device_sim},
    {"buildin_modem", get_device_buildin_modem_port},
    {"switch_button", get_device_switch_button},
    {"flash_size", get_device_flash_size},
    {"temperature", get_device_temperature_path},
    {"usb_reset", get_device_usb_reset},
    {"firmware_version", get_device_firmware_version},
    {"firmware_date", get_device_firmware_date},
};

}  // namespace

int cmd_info(int argc, char **) {
  if (argc > 1) return usage_error("info", "takes no arguments");
  const char *model = tq_get_model();
  std::printf("%-18s %s\n", "model", model ? model : "-");
  for (const Value &v : kValues) {
    char buf[256] = "";
    const bool ok = v.read(buf, sizeof buf) == 0;
    std::printf("%-18.*s %s\n", static_cast<int>(v.name.size()), v.name.data(), ok ? buf : "-");
  }
  return kOk;
}

int cmd_get(int argc, char **argv) {
  if (argc != 2) return usage_error("get", "needs one NAME");
  const std::string_view name = argv[1];
  if (name == "model") {
    const char *model = tq_get_model();
    if (model == nullptr || model[0] == '\0') return kNo;
    std::printf("%s\n", model);
    return kOk;
  }
  for (const Value &v : kValues) {
    if (v.name != name) continue;
    char buf[256] = "";
    if (v.read(buf, sizeof buf) != 0) return kNo;
    std::printf("%s\n", buf);
    return kOk;
  }
  return usage_error("get", "unknown NAME");
}

int cmd_err(int argc, char **argv) {
  if (argc != 2) return usage_error("err", "needs one CODE");
  char *end = nullptr;
  const long code = std::strtol(argv[1], &end, 10);
  if (*argv[1] == '\0' || *end != '\0') return usage_error("err", "CODE must be a number");
  const char *msg = code >= 0 && code <= 305 ? gen_err_msg(static_cast<int>(code)) : nullptr;
  if (msg == nullptr) {
    std::fprintf(stderr, "tqutil err: no message for code %s\n", argv[1]);
    return kNo;
  }
  std::printf("%s\n", msg);
  return kOk;
}

}  // namespace tqutil
