// Process and uptime queries, answered from the process file system under the system root.
#include <dirent.h>
#include <fcntl.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/handles.h"
#include "support/sys_path.h"

namespace {

// The start of a command line, as far as a 50-byte line buffer holds it.
bool read_cmdline_start(const char *pid_dir, char (&start)[50]) noexcept {
  const tq::UniqueFd fd(open(tq::SysPath::format("/proc/%s/cmdline", pid_dir), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  size_t got = 0;
  while (got < sizeof start - 1) {
    const ssize_t n = read(fd.get(), start + got, sizeof start - 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (const void *lf = std::memchr(start, '\n', got)) got = static_cast<size_t>(static_cast<const char *>(lf) - start) + 1;
  start[got] = '\0';
  return got > 0;
}

}  // namespace

extern "C" int tq_get_pid(const char *name) noexcept {
  if (name == nullptr) return -1;
  const tq::UniqueDir proc(opendir(tq::SysPath("/proc")));
  if (!proc) return -1;
  const size_t name_len = std::strlen(name);
  while (const dirent *entry = readdir(proc.get())) {
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
    if (std::strchr(entry->d_name, '.') != nullptr) continue;
    char start[50];
    if (!read_cmdline_start(entry->d_name, start)) continue;
    // A prefix of the first argument: the kernel ends each argument with a NUL.
    if (std::strncmp(start, name, name_len) == 0) return std::atoi(entry->d_name);
  }
  return -1;
}

extern "C" long tq_uptime(void) noexcept {
  const tq::UniqueFile file(std::fopen(tq::SysPath("/proc/uptime"), "re"));
  if (!file) return -1;
  char line[64];
  if (std::fgets(line, sizeof line, file.get()) == nullptr) return -1;
  // Whole seconds: the conversion stops at the decimal point.
  char *end = nullptr;
  errno = 0;
  const long seconds = std::strtol(line, &end, 10);
  if (end == line || errno == ERANGE) return -1;
  return seconds;
}
