#include "sys/tmp_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "sys/fd_io.h"
#include "sys/handles.h"

namespace tq {

namespace {

int open_record(const char *path, bool root_too) noexcept {
  if (path == nullptr || path[0] == '\0') return -1;
  UniqueFd fd(::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0) return -1;
  // Anyone else's file, or one they may write, could hold whatever they want us to believe; a
  // second name is a hard link someone made to one of our other files.
  const bool owner_ok = st.st_uid == geteuid() || (root_too && st.st_uid == 0);
  if (!S_ISREG(st.st_mode) || !owner_ok || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || st.st_nlink != 1) return -1;
  return fd.release();
}

}  // namespace

int open_tmp_record(const char *path) noexcept { return open_record(path, false); }

int open_shared_tmp_record(const char *path) noexcept { return open_record(path, true); }

bool write_tmp_record(const char *path, const char *data, size_t len) noexcept {
  if (path == nullptr || path[0] == '\0') return false;
  char temp[4096];
  const int n = std::snprintf(temp, sizeof temp, "%s.XXXXXX", path);
  if (n < 0 || static_cast<size_t>(n) >= sizeof temp) return false;
  // mkostemp creates with O_EXCL: a name someone planted first is never opened.
  UniqueFd out(mkostemp(temp, O_CLOEXEC));
  if (!out) return false;
  bool ok = fchmod(out.get(), 0644) == 0 && write_all(out.get(), data, len);
  ok = ::close(out.release()) == 0 && ok;
  if (ok && std::rename(temp, path) == 0) return true;
  unlink(temp);
  return false;
}

}  // namespace tq
