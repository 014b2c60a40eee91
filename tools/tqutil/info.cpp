// info and get: what the library knows about the board.
#include <jansson.h>
#include <tq-utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace tqutil {

namespace {

using Getter = int (*)(char *, int);
using Predicate = int (*)(void);

struct TextValue {
  const char *name;
  Getter read;
};

constexpr TextValue kTextValues[] = {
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
    {"partner", read_tq_partner},
    {"silkprint", get_device_silkprint_name},
    {"secondwan_port", get_device_secondwan_port},
    {"usbwan_port", get_device_usbwan_port},
};

struct Capability {
  const char *name;
  Predicate ask;
};

// device_has_esim waits up to 8 s for a local service, so info asks it only with --esim.
constexpr Capability kCapabilities[] = {
    {"usb", device_has_usb},
    {"nand", device_has_nand},
    {"mcu", device_has_mcu},
    {"fan", device_has_fan},
    {"nowds", device_has_nowds},
    {"noled", device_noled},
    {"temperature", device_has_temperature},
    {"switch_button", device_has_switch_button},
    {"buildin_modem", device_has_buildin_modem},
    {"usb_reset", device_has_usb_reset},
    {"screen", device_has_screen},
    {"lcd_sched", device_lcd_sched},
    {"simo", device_has_simo},
};

Entry text_entry(const char *name, Getter read) {
  char buf[256] = "";
  const bool ok = read(buf, sizeof buf) == 0 && buf[0] != '\0';
  return {name, ok, ok ? buf : ""};
}

Entry model_entry() {
  const char *model = tq_get_model();
  const bool ok = model != nullptr && model[0] != '\0';
  return {"model", ok, ok ? model : ""};
}

}  // namespace

std::vector<Entry> board_values() {
  std::vector<Entry> values{model_entry()};
  for (const TextValue &v : kTextValues) values.push_back(text_entry(v.name, v.read));
  return values;
}

std::vector<Entry> capabilities(bool with_esim) {
  std::vector<Entry> caps;
  for (const Capability &c : kCapabilities) caps.push_back({c.name, true, c.ask() ? "yes" : "no"});
  caps.push_back({"modem_reset", true, std::to_string(device_has_modem_reset())});
  if (with_esim) caps.push_back({"esim", true, device_has_esim() ? "yes" : "no"});
  return caps;
}

namespace {

json_t *to_json(const std::vector<Entry> &entries) {
  json_t *object = json_object();
  for (const Entry &e : entries)
    json_object_set_new(object, e.name.c_str(), e.present ? json_string(e.value.c_str()) : json_null());
  return object;
}

void print_entries(const char *heading, const std::vector<Entry> &entries) {
  if (heading != nullptr) std::printf("\n%s:\n", heading);
  for (const Entry &e : entries) std::printf("%-20s %s\n", e.name.c_str(), e.present ? e.value.c_str() : "-");
}

}  // namespace

int cmd_info(int argc, char **argv) {
  bool json = false, with_esim = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) json = true;
    else if (std::strcmp(argv[i], "--esim") == 0) with_esim = true;
    else return usage_error("info", "takes --json and --esim only");
  }
  const std::vector<Entry> values = board_values();
  const std::vector<Entry> caps = capabilities(with_esim);
  const std::vector<Entry> platform = platform_values();
  if (json) {
    json_t *root = to_json(values);
    json_object_set_new(root, "capabilities", to_json(caps));
    json_object_set_new(root, "platform", to_json(platform));
    char *text = json_dumps(root, JSON_INDENT(2) | JSON_PRESERVE_ORDER);
    json_decref(root);
    if (text == nullptr) return kNo;
    std::printf("%s\n", text);
    std::free(text);
    return kOk;
  }
  print_entries(nullptr, values);
  print_entries("capabilities", caps);
  print_entries("platform", platform);
  return kOk;
}

int cmd_get(int argc, char **argv) {
  if (argc != 2) return usage_error("get", "needs one NAME");
  const std::string_view name = argv[1];
  if (name == "password") {  // shown only when asked for by name
    char *password = get_device_unique_password();
    if (password == nullptr) return kNo;
    std::printf("%s\n", password);
    std::free(password);
    return kOk;
  }
  Entry e;
  if (name == "model") {
    e = model_entry();
  } else {
    const TextValue *v = nullptr;
    for (const TextValue &candidate : kTextValues)
      if (candidate.name == name) v = &candidate;
    if (v == nullptr) return usage_error("get", "unknown NAME");
    e = text_entry(v->name, v->read);
  }
  if (!e.present) return kNo;
  std::printf("%s\n", e.value.c_str());
  return kOk;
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
