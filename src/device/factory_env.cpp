#include <tq-utils.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "device/hardware.h"
#include "device/shell_lines.h"
#include "exec/tool_output.h"
#include "foundation/files.h"
#include "sys/handles.h"
#include "sys/name_chars.h"
#include "sys/sys_file.h"
#include "sys/sys_path.h"
#include "sys/tmp_record.h"

namespace {

// Longer names would not fit the firmware's 160-byte command line.
constexpr std::size_t kMaxNameLength = 91;
// The partner code is cached whole, whatever buffer the first caller brought.
constexpr int kPartnerCacheSize = 128;

bool valid_env_name(const char *name) {
  return name != nullptr && std::strlen(name) <= kMaxNameLength && tq::is_name_of(name, "_");
}

// The cache as a stream, or nullptr when it is absent or not one we wrote.
FILE *open_cache(const char *path) noexcept {
  tq::UniqueFd fd(tq::open_tmp_record(path));
  if (!fd) return nullptr;
  FILE *f = fdopen(fd.get(), "r");
  if (f != nullptr) fd.release();
  return f;
}

}  // namespace

extern "C" int read_tq_env(const char *name, char *buf, int size) noexcept {
  if (!valid_env_name(name) || buf == nullptr || size <= 0) return -1;
  buf[0] = '\0';
  const tq::SysPath config("/etc/fw_env_tq.config");
  if (!tq::sys_file_usable(config)) return -1;  // fw_printenv would read whatever is there
  char command[160 + sizeof(tq::SysPath)] = {};
  std::snprintf(command, sizeof command, tq::shell_lines::kFactoryValue, config.c_str(), name);
  const tq::UniqueMalloc<char> value(tq::exec::tool_line(command));
  if (!value || value.get()[0] == '\0') return -1;
  std::snprintf(buf, static_cast<std::size_t>(size), "%s", value.get());
  return buf[0] != '\0' ? 0 : -1;
}

extern "C" int read_tq_partner(char *buf, int size) noexcept {
  if (buf == nullptr || size <= 0) return -1;
  buf[0] = '\0';
  const tq::SysPath cache("/tmp/tq_partner");
  if (!cache.ok()) return -1;
  if (tq::UniqueFile f(open_cache(cache)); f) {
    if (std::fgets(buf, size, f.get()) != nullptr) strip_trailing_newline(buf);
  } else {
    char partner[kPartnerCacheSize] = {};
    read_tq_env("partner", partner, sizeof partner);
    // An empty answer is cached too: the environment is asked once per boot.
    char line[kPartnerCacheSize + 1];
    const int len = std::snprintf(line, sizeof line, "%s\n", partner);
    tq::write_tmp_record(cache, line, static_cast<std::size_t>(len));
    std::snprintf(buf, static_cast<std::size_t>(size), "%s", partner);
  }
  return buf[0] != '\0' ? 0 : -1;
}
