// Process and uptime queries, answered from the process file system under the system root.
#include <dirent.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sys/handles.h"
#include "sys/sys_file.h"
#include "sys/sys_path.h"

namespace {

// The start of a command line, as far as a 50-byte line buffer holds it.
bool read_cmdline_start(const char *pid_dir, char (&start)[50]) noexcept {
  size_t got = 0;
  if (!tq::read_sys_prefix(tq::SysPath::format("/proc/%s/cmdline", pid_dir), start, sizeof start - 1, got))
    return false;
  if (const void *lf = std::memchr(start, '\n', got))
    got = static_cast<size_t>(static_cast<const char *>(lf) - start) + 1;
  start[got] = '\0';
  return got > 0;
}

// The process an entry of /proc names, or -1. Only all-digit names are processes: atoi would make
// any other name 0, which kill() takes as the caller's own process group.
int pid_of(const char *name) noexcept {
  if (name[0] == '\0') return -1;
  long long value = 0;  // wider than int also where long is 32 bits, so the check below sees the overflow
  for (const char *p = name; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
    value = value * 10 + (*p - '0');
    if (value > INT_MAX) return -1;
  }
  return value > 0 ? static_cast<int>(value) : -1;
}

}  // namespace

extern "C" int tq_get_pid(const char *name) noexcept {
  if (name == nullptr) return -1;
  const tq::UniqueDir proc(opendir(tq::SysPath("/proc")));
  if (!proc) return -1;
  const size_t name_len = std::strlen(name);
  while (const dirent *entry = readdir(proc.get())) {
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
    const int pid = pid_of(entry->d_name);
    if (pid < 0) continue;
    char start[50];
    if (!read_cmdline_start(entry->d_name, start)) continue;
    // A prefix of the first argument: the kernel ends each argument with a NUL.
    if (std::strncmp(start, name, name_len) == 0) return pid;
  }
  return -1;
}

extern "C" long tq_uptime(void) noexcept {
  const tq::UniqueFile file = tq::open_sys_stream(tq::SysPath("/proc/uptime"));
  if (!file) return -1;
  char line[64];
  if (std::fgets(line, sizeof line, file.get()) == nullptr) return -1;
  // Whole seconds: the conversion stops at the decimal point.
  char *end = nullptr;
  errno = 0;
  const long seconds = std::strtol(line, &end, 10);
  // Time since boot is never negative: such a file is garbage, not an answer.
  if (end == line || errno == ERANGE || seconds < 0) return -1;
  return seconds;
}
