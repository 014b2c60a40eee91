#include <tq-utils.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/catalogue.h"
#include "device/shell_lines.h"
#include "exec/tool_output.h"
#include "sys/handles.h"
#include "sys/sys_file.h"
#include "sys/sys_path.h"
#include "uci/config_store.h"

#ifndef TQ_FIRMWARE_SERVER
#error "TQ_FIRMWARE_SERVER comes from src/platform/firmware.cmake"
#endif

namespace {

constexpr char kServer[] = TQ_FIRMWARE_SERVER;

// Units built for the customer firm ORB carry "model=ORB..." in their factory environment.
bool is_customer_factory_model() {
  const tq::SysPath config("/etc/fw_env_tq.config");
  if (!tq::sys_file_usable(config)) return false;  // fw_printenv would read whatever is there
  char command[128 + sizeof(tq::SysPath)] = {};
  std::snprintf(command, sizeof command, tq::shell_lines::kFactoryModel, config.c_str());
  const tq::UniqueMalloc<char> out(tq::exec::tool_output(command));
  return out && std::strstr(out.get(), "ORB") != nullptr;
}

void read_first_line(const char *path, char (&buf)[32]) { tq::read_sys_line(tq::SysPath(path), buf, sizeof buf); }

// Every format takes the server and the code; an ORB unit's takes its folder too.
void write_address(char *buf, size_t size, const char *format, const char *code, const char *folder = "") {
  if (buf != nullptr && size > 0) std::snprintf(buf, size, format, kServer, code, folder);
}

// The code an open version downloads as, nullptr unless the version is an open one of a model
// that has an open edition.
const char *open_edition_code(const tq::board::AnyCaseFacts &facts, const char *version) {
  if (facts.open_edition.empty()) return nullptr;
  return std::strstr(version, "-op") != nullptr ? facts.open_edition.c_str() : nullptr;
}

// A partner that cannot be read counts as not kestrel.
bool partner_is_kestrel() {
  char partner[64] = {};
  return read_tq_partner(partner, sizeof partner) == 0 && strcasecmp(partner, "kestrel") == 0;
}

void write_default_release(char *buf, size_t size, const char *model, const tq::board::AnyCaseFacts &facts,
                           const char *open_code) {
  const char *code = model != nullptr ? model : "";
  const char *format = "%s/firmware/%s/release";
  if (open_code != nullptr) {
    code = open_code;
  } else {
    switch (facts.release) {
      case tq::board::Release::kPlain:
        break;
      case tq::board::Release::kRelease4:
        format = "%s/firmware/%s/release4";
        break;
      case tq::board::Release::kNandRelease4:
        format = device_has_nand() ? "%s/firmware/%s/nand/release4" : "%s/firmware/%s/release4";
        break;
      case tq::board::Release::kKestrelPartner:
        if (partner_is_kestrel()) format = "%s/firmware/%s/kestrel/release";
        break;
      case tq::board::Release::kOrbEdition:
        if (is_customer_factory_model()) format = "%s/firmware/%s/%s/release";
        break;
    }
  }
  write_address(buf, size, format, code, facts.orb_edition.c_str());
}

void write_default_rc(char *buf, size_t size, const char *model, const tq::board::AnyCaseFacts &facts,
                      const char *open_code) {
  const char *code = model != nullptr ? model : "";
  const char *format = "%s/firmware/%s/rc";
  if (facts.release == tq::board::Release::kNandRelease4 && device_has_nand())
    format = "%s/firmware/%s/nand/rc";
  else if (open_code != nullptr)
    code = open_code;
  write_address(buf, size, format, code);
}

void copy_configured(char *buf, size_t size, const char *configured) {
  if (buf != nullptr && size > 0) std::snprintf(buf, size, "%s", configured);
}

}  // namespace

extern "C" void platform_get_frimware_url(char *url, size_t url_size, char *rc_url, size_t rc_size) noexcept {
  const char *model = tq_get_model();
  char type[32] = {};
  read_first_line("/etc/firmware_type", type);
  if (std::strcmp(type, "2b") == 0 && !is_customer_factory_model()) return;

  char version[32] = {};
  read_first_line("/etc/tqversion", version);
  const tq::board::AnyCaseFacts &facts = tq::board::any_case_facts(model);
  const char *open_code = open_edition_code(facts, version);

  char configured[256] = {}, configured_rc[256] = {};
  {
    const tq::ConfigStore store;
    if (!store) return;
    store.get("upgrade", "general", "url", configured, sizeof configured);
    store.get("upgrade", "general", "rc_url", configured_rc, sizeof configured_rc);
  }

  if (configured[0] != '\0')
    copy_configured(url, url_size, configured);
  else
    write_default_release(url, url_size, model, facts, open_code);

  if (is_customer_factory_model()) return;  // ORB units have no release-candidate channel

  if (configured_rc[0] != '\0')
    copy_configured(rc_url, rc_size, configured_rc);
  else
    write_default_rc(rc_url, rc_size, model, facts, open_code);
}

namespace {

struct MtdLine {
  unsigned int size = 0;
  char name[16] = {};
};

// Sizes are read as hexadecimal without a prefix: 'mtd3: 01000000 00010000 "firmware"' gives size
// 16777216 (16 MiB) and name firmware. The widths keep each string within its array, with room for
// the terminator. True only when all four fields were read.
bool parse_mtd_line(const char *line, MtdLine &out) {
  char device[8] = {};
  unsigned int erase = 0;
  out = MtdLine{};
  return std::sscanf(line, "%7s %8x %8x \"%15[^\"]\"", device, &out.size, &erase, out.name) == 4;
}

}  // namespace

extern "C" int64_t platform_get_firmware_max_size(void) noexcept {
  const tq::board::ExactFacts &facts = tq::board::exact_facts(tq_get_model());
  if (facts.max_image != 0) return facts.max_image;

  const tq::UniqueFile mtd = tq::open_sys_stream(tq::SysPath("/proc/mtd"));
  if (!mtd) return 0;
  char line[256];
  while (std::fgets(line, sizeof line, mtd.get()) != nullptr) {
    MtdLine part;
    parse_mtd_line(line, part);
    if (std::strcmp(part.name, "firmware") == 0 || std::strcmp(part.name, "ubi") == 0) return part.size;
    if (std::strcmp(part.name, "0:HLOS") == 0) {
      // The image spans this partition and the next; without a readable next one, this alone.
      MtdLine next;
      if (std::fgets(line, sizeof line, mtd.get()) != nullptr && parse_mtd_line(line, next))
        return int64_t{part.size} + next.size;
      return part.size;
    }
    if (facts.image_in_rootfs && std::strcmp(part.name, "rootfs") == 0) return part.size;
  }
  return 0;
}

extern "C" unsigned int platform_get_flash_size(void) noexcept {
  const char *model = tq_get_model();
  const tq::board::AnyCaseFacts &facts = tq::board::any_case_facts(model);
  if (facts.flash_kib != 0)
    return facts.nand_flash_kib != 0 && device_has_nand() ? facts.nand_flash_kib : facts.flash_kib;
  if (const unsigned int exact = tq::board::exact_facts(model).flash_kib; exact != 0) return exact;
  return 16384;
}
