// info and get: what the library knows about the board.
#include <jansson.h>
#include <sys/stat.h>
#include <tq-utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "values.h"

namespace tqutil {

namespace {

template <int (*Read)(char *, int)>
Value text_of() {
  char buf[256] = "";
  const bool ok = Read(buf, sizeof buf) == 0 && buf[0] != '\0';
  return ok ? Value::of(buf) : Value::absent();
}

Value model() {
  const char *m = tq_get_model();
  return m != nullptr && m[0] != '\0' ? Value::of(m) : Value::absent();
}

constexpr NamedValue kBoardValues[] = {
    {"model", model},
    {"mac", text_of<read_tq_mac>},
    {"sn", text_of<read_tq_sn>},
    {"sn_bak", text_of<read_tq_sn_bak>},
    {"ddns", text_of<read_tq_ddns>},
    {"country_code", text_of<read_tq_country_code>},
    {"submodel", text_of<read_tq_submodel>},
    {"wan", text_of<get_device_wan_port>},
    {"lan", text_of<get_device_lan_port>},
    {"usb_port", text_of<get_device_usb_port>},
    {"radio", text_of<get_device_radio>},
    {"reset_button", text_of<get_device_reset_button>},
    {"microsd", text_of<get_device_microsd>},
    {"sim", text_of<get_device_sim>},
    {"buildin_modem", text_of<get_device_buildin_modem_port>},
    {"switch_button", text_of<get_device_switch_button>},
    {"flash_size", text_of<get_device_flash_size>},
    {"temperature", text_of<get_device_temperature_path>},
    {"usb_reset", text_of<get_device_usb_reset>},
    {"firmware_version", text_of<get_device_firmware_version>},
    {"firmware_date", text_of<get_device_firmware_date>},
    {"partner", text_of<read_tq_partner>},
    {"silkprint", text_of<get_device_silkprint_name>},
    {"secondwan_port", text_of<get_device_secondwan_port>},
    {"usbwan_port", text_of<get_device_usbwan_port>},
};

Value modem_reset() { return Value::count(device_has_modem_reset()); }

// device_has_esim waits up to 8 s for a local service, so info asks it only with --esim.
constexpr NamedValue kCapabilities[] = {
    {"usb", flag_of<device_has_usb>},
    {"nand", flag_of<device_has_nand>},
    {"mcu", flag_of<device_has_mcu>},
    {"fan", flag_of<device_has_fan>},
    {"nowds", flag_of<device_has_nowds>},
    {"noled", flag_of<device_noled>},
    {"temperature", flag_of<device_has_temperature>},
    {"switch_button", flag_of<device_has_switch_button>},
    {"buildin_modem", flag_of<device_has_buildin_modem>},
    {"usb_reset", flag_of<device_has_usb_reset>},
    {"screen", flag_of<device_has_screen>},
    {"lcd_sched", flag_of<device_lcd_sched>},
    {"simo", flag_of<device_has_simo>},
    {"modem_reset", modem_reset},
    {"esim", flag_of<device_has_esim>, true},
};

const NamedValue *find_in(const Section &s, std::string_view name) {
  for (const NamedValue &v : s.values)
    if (v.name == name) return &v;
  return nullptr;
}

}  // namespace

std::span<const Section> info_sections() {
  static const Section all[] = {
      {nullptr, kBoardValues}, {"capabilities", kCapabilities}, {"platform", platform_values()}};
  return all;
}

// "capabilities.usb" names its section; a bare name is the first section's that shows it.
const NamedValue *find_value(std::string_view name) {
  for (const Section &s : info_sections()) {
    const std::string_view prefix = s.name != nullptr ? s.name : "";
    if (!prefix.empty() && name.size() > prefix.size() && name.starts_with(prefix) && name[prefix.size()] == '.')
      return find_in(s, name.substr(prefix.size() + 1));
  }
  for (const Section &s : info_sections())
    if (const NamedValue *v = find_in(s, name)) return v;
  return nullptr;
}

namespace {

// Every board has its hardware nodes; a folder without them (examples/boards itself, a typo'd
// copy) would show a page of dashes that reads as a board with nothing on it.
bool is_board() {
  const char *root = std::getenv("TQ_UTILS_ROOT");
  const std::string nodes =
      std::string(root != nullptr && std::strcmp(root, "/") != 0 ? root : "") + "/proc/tq-hw-info";
  struct stat st;
  return stat(nodes.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The section's values, or on no board its members all absent.
Fields read_all(const Section &s, bool with_slow, bool board) {
  Fields fields;
  for (const NamedValue &v : s.values)
    if (with_slow || !v.slow) fields.push_back({v.name, board ? v.read() : Value::absent()});
  return fields;
}

}  // namespace

bool board_present(const char *command) {
  if (is_board()) return true;
  const char *root = std::getenv("TQ_UTILS_ROOT");
  complain("tqutil %s: %s is no board: it has no proc/tq-hw-info", command,
           root != nullptr && *root != '\0' ? root : "this system");
  return false;
}

void get_details() {
  std::printf(
      "  NAME is any name info shows; where two sections show a name, the bare name is the\n"
      "  first one's and SECTION.NAME picks (capabilities.temperature). password is shown\n"
      "  only when asked for by name.\n");
  for (const Section &s : info_sections()) {
    std::string line = std::string(s.name != nullptr ? s.name : "values") + ":";
    for (const NamedValue &v : s.values) {
      if (line.size() + std::strlen(v.name) > 92) {
        std::printf("  %s\n", line.c_str());
        line = "   ";
      }
      line = line + " " + v.name;
    }
    std::printf("  %s\n", line.c_str());
  }
}

int cmd_info(int argc, char **argv) {
  bool with_esim = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--esim") == 0)
      with_esim = true;
    else
      return usage_error("info", "takes --json and --esim only");
  }
  const bool board = board_present("info");
  // The first section is the board's own values; the others nest under their names.
  const std::span<const Section> sections = info_sections();
  std::vector<Fields> parts;
  for (const Section &s : sections) parts.push_back(read_all(s, with_esim, board));
  if (mode().json) {
    json_t *root = to_json(parts[0]);
    for (size_t i = 1; i < sections.size(); ++i) json_object_set_new(root, sections[i].name, to_json(parts[i]));
    const int printed = print_json(root);
    return board ? printed : kNo;
  }
  if (!board) return kNo;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].name != nullptr) std::printf("\n%s:\n", sections[i].name);
    print_fields(parts[i], 20);
  }
  return kOk;
}

int cmd_get(int argc, char **argv) {
  if (argc != 2) return usage_error("get", "needs one NAME");
  Value value;
  if (std::strcmp(argv[1], "password") == 0) {  // shown only when asked for by name
    char *password = get_device_unique_password();
    if (password != nullptr) value = Value::of(password);
    std::free(password);
  } else {
    const NamedValue *named = find_value(argv[1]);
    if (named == nullptr) return usage_error("get", ("no such NAME: " + std::string(argv[1])).c_str());
    value = named->read();
  }
  if (!value.present()) complain("tqutil get: %s: no value on this board", argv[1]);
  if (mode().json) {
    const int printed = print_json(to_json(Fields{{argv[1], value}}));
    return value.present() ? printed : kNo;
  }
  if (!value.present()) return kNo;
  std::printf("%s\n", value.text.c_str());
  return kOk;
}

int cmd_err(int argc, char **argv) {
  if (argc != 2) return usage_error("err", "needs one CODE");
  char *end = nullptr;
  const long code = std::strtol(argv[1], &end, 10);
  if (*argv[1] == '\0' || *end != '\0') return usage_error("err", "CODE must be a number");
  const char *msg = code >= 0 && code <= 305 ? gen_err_msg(static_cast<int>(code)) : nullptr;
  if (msg == nullptr) {
    complain("tqutil err: no message for code %s", argv[1]);
    return no_answer({{"code", Value::count(code)}, {"message", Value::absent()}}, kNo);
  }
  if (mode().json) return print_json(to_json(Fields{{"code", Value::count(code)}, {"message", Value::of(msg)}}));
  // The table keeps its texts byte for byte (105 has two blanks); a reader gets them single.
  std::string line;
  for (const char *c = msg; *c != '\0'; ++c)
    if (*c != ' ' || line.empty() || line.back() != ' ') line += *c;
  std::printf("%s\n", line.c_str());
  return kOk;
}

}  // namespace tqutil
