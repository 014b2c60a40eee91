#include <tq-utils.h>
#include <unistd.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "device/model_table.h"
#include "device/shell_lines.h"
#include "platform/model_match.h"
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
  const tq::UniqueMalloc<char> out(getShellCommandReturnDynamic(command));
  return out && std::strstr(out.get(), "ORB") != nullptr;
}

void read_first_line(const char *path, char (&buf)[32]) { tq::read_sys_line(tq::SysPath(path), buf, sizeof buf); }

void write_address(char *buf, size_t size, const char *format, const char *code) {
  if (buf != nullptr && size > 0) std::snprintf(buf, size, format, kServer, code);
}

// The open edition's own code, "" unless the version is an open one of pk90 or pk84.
void open_edition_code(const char *model, const char *version, char (&code)[32]) {
  code[0] = '\0';
  if (std::strstr(version, "-op") == nullptr) return;
  if (tq::same_model_nocase("pk90", model))
    std::snprintf(code, sizeof code, "pk90-open");
  else if (tq::same_model_nocase("pk84", model))
    std::snprintf(code, sizeof code, "pk84-open");
}

bool partner_is_kestrel() {
  char partner[64] = {};
  return read_tq_partner(partner, sizeof partner) == 0 && strcasecmp(partner, "kestrel") == 0;
}

enum class Release { kRelease4, kNandRelease4, kPk90, kPk84, kOrbEdition };

struct ReleaseRow {
  std::string_view model;
  Release kind;
  const char *orb_format;  // kOrbEdition: the ORB unit's address
};

constexpr ReleaseRow r4(std::string_view model) { return {model, Release::kRelease4, nullptr}; }

// Any other model: "%s/firmware/%s/release".
constexpr std::array kDefaultRelease = {
    r4("zd21"),
    r4("wz72"),
    r4("fu26"),
    r4("zd23"),
    r4("zd24"),
    r4("jq62"),
    r4("dn36"),
    r4("dn37"),
    r4("dn35"),
    r4("pk86-v2"),
    r4("ty12"),
    r4("pk81"),
    r4("kj41"),
    r4("fu21"),
    r4("qr12"),
    r4("hw31"),
    r4("fu23"),
    r4("fu24"),
    r4("ty11"),
    r4("kj42"),
    ReleaseRow{"zd22", Release::kNandRelease4, nullptr},
    ReleaseRow{"pk90", Release::kPk90, nullptr},
    ReleaseRow{"pk84", Release::kPk84, nullptr},
    ReleaseRow{"dn38", Release::kOrbEdition, "%s/firmware/%s/orb-k1/release"},
    ReleaseRow{"dn33", Release::kOrbEdition, "%s/firmware/%s/orb-k2/release"},
    ReleaseRow{"dn37v2", Release::kOrbEdition, "%s/firmware/%s/orb-k3-pro/release"},
};

void write_default_release(char *buf, size_t size, const char *model, const char *open_code) {
  const char *code = model != nullptr ? model : "";
  const ReleaseRow *row = tq::find_model_row_nocase(kDefaultRelease, model);
  const char *format = "%s/firmware/%s/release";
  if (row != nullptr) {
    switch (row->kind) {
      case Release::kRelease4:
        format = "%s/firmware/%s/release4";
        break;
      case Release::kNandRelease4:
        format = device_has_nand() ? "%s/firmware/%s/nand/release4" : "%s/firmware/%s/release4";
        break;
      case Release::kPk90:
        if (std::strcmp(open_code, "pk90-open") == 0)
          code = open_code;
        else if (partner_is_kestrel())
          format = "%s/firmware/%s/kestrel/release";
        break;
      case Release::kPk84:
        if (std::strcmp(open_code, "pk84-open") == 0) code = open_code;
        break;
      case Release::kOrbEdition:
        if (is_customer_factory_model()) format = row->orb_format;
        break;
    }
  }
  write_address(buf, size, format, code);
}

void write_default_rc(char *buf, size_t size, const char *model, const char *open_code) {
  const char *code = model != nullptr ? model : "";
  const char *format = "%s/firmware/%s/rc";
  if (tq::same_model_nocase("zd22", model) && device_has_nand())
    format = "%s/firmware/%s/nand/rc";
  else if (open_code[0] != '\0')
    code = open_code;  // only pk90 and pk84 have one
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

  char version[32] = {}, open_code[32] = {};
  read_first_line("/etc/tqversion", version);
  open_edition_code(model, version, open_code);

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
    write_default_release(url, url_size, model, open_code);

  if (is_customer_factory_model()) return;  // ORB units have no release-candidate channel

  if (configured_rc[0] != '\0')
    copy_configured(rc_url, rc_size, configured_rc);
  else
    write_default_rc(rc_url, rc_size, model, open_code);
}

namespace {

struct ImageSizeRow {
  std::string_view model;
  int64_t bytes;
};

constexpr int64_t kMiB = 1024 * 1024;
constexpr int64_t kEightThousandMillion = 8000000000;  // not 8 GiB

constexpr std::array kMaxImageSize = {
    ImageSizeRow{"fu21", 64 * kMiB},
    ImageSizeRow{"qr12", 128 * kMiB},
    ImageSizeRow{"ty11", 256 * kMiB},
    ImageSizeRow{"kj42", 64 * kMiB},
    ImageSizeRow{"pk82", kEightThousandMillion},
    ImageSizeRow{"dn34", kEightThousandMillion},
    ImageSizeRow{"dn38", kEightThousandMillion},
    ImageSizeRow{"pk90", kEightThousandMillion},
    ImageSizeRow{"vy54", kEightThousandMillion},
    ImageSizeRow{"vy57", kEightThousandMillion},
    ImageSizeRow{"jq61", kEightThousandMillion},
    ImageSizeRow{"vy56", kEightThousandMillion},
    ImageSizeRow{"pk89", kEightThousandMillion},
    ImageSizeRow{"vy52", kEightThousandMillion},
    ImageSizeRow{"vy51", kEightThousandMillion},
    ImageSizeRow{"ty13", 128 * kMiB},
};

// Models whose image goes into the "rootfs" partition.
constexpr std::array<std::string_view, 5> kRootfsImage = {"hw31", "hw32", "kj43", "dn33", "vy53"};

struct MtdLine {
  unsigned int size = 0;
  char name[16] = {};
};

bool parse_mtd_line(const char *line, MtdLine &out) {
  char device[8] = {};
  unsigned int erase = 0;
  out = MtdLine{};
  return std::sscanf(line, "%7s %8x %8x \"%15[^\"]\"", device, &out.size, &erase, out.name) == 4;
}

}  // namespace

extern "C" int64_t platform_get_firmware_max_size(void) noexcept {
  const char *model = tq_get_model();
  if (const ImageSizeRow *row = tq::find_model_row(kMaxImageSize, model)) return row->bytes;

  const tq::UniqueFile mtd = tq::open_sys_stream(tq::SysPath("/proc/mtd"));
  if (!mtd) return 0;
  const bool rootfs_image = tq::model_in(kRootfsImage, model);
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
    if (rootfs_image && std::strcmp(part.name, "rootfs") == 0) return part.size;
  }
  return 0;
}

namespace {

struct FlashRow {
  std::string_view model;
  bool exact;  // letter case counts for this row
  unsigned int kib;
  unsigned int nand_kib;  // with NAND flash, when not 0
};

constexpr FlashRow flash(std::string_view model, unsigned int kib, unsigned int nand_kib = 0) {
  return {model, false, kib, nand_kib};
}

// Any other model: 16 MiB.
constexpr std::array kFlashSize = {
    flash("zd21", 16384),
    flash("dn36", 16384),
    flash("fu26", 16384),
    flash("pk86-v2", 16384),
    flash("wz72", 16384),
    flash("pk86", 16384),
    flash("pk85", 16384),
    flash("ty11", 524288),
    flash("zd24", 131072),
    flash("dn32", 131072),
    flash("dn37", 131072),
    flash("fu22", 131072),
    FlashRow{"dn37v2", true, 131072, 0},
    flash("zd22", 16384, 131072),
    flash("jq62", 16384, 131072),
    flash("dn35", 16384, 131072),
    flash("kj41", 32768),
    flash("pk81", 32768),
    flash("fu21", 524288),
    flash("qr12", 131072),
    flash("qr11", 131072),
    flash("wz71", 131072),
    flash("kj42", 524288),
};

}  // namespace

extern "C" unsigned int platform_get_flash_size(void) noexcept {
  const char *model = tq_get_model();
  for (const FlashRow &row : kFlashSize) {
    const bool match = row.exact ? (model != nullptr && row.model == model) : tq::same_model_nocase(row.model, model);
    if (!match) continue;
    return row.nand_kib != 0 && device_has_nand() ? row.nand_kib : row.kib;
  }
  return 16384;
}
