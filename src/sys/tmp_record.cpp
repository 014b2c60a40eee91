#include "sys/tmp_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include "sys/fd_io.h"
#include "sys/handles.h"
#include "sys/replace_file.h"
#include "sys/sys_file.h"

namespace tq {

namespace {

int open_record(const char *path, bool root_too, std::size_t limit) noexcept {
  struct stat st {};
  UniqueFd fd = open_regular_file(path, false, st);
  if (!fd) return -1;
  // Anyone else's file, or one they may write, could hold whatever they want us to believe; a
  // second name is a hard link someone made to one of our other files.
  const bool owner_ok = st.st_uid == geteuid() || (root_too && st.st_uid == 0);
  if (!owner_ok || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || st.st_nlink != 1 ||
      static_cast<unsigned long long>(st.st_size) > limit)
    return -1;
  return fd.release();
}

}  // namespace

int open_tmp_record(const char *path, std::size_t limit) noexcept { return open_record(path, false, limit); }

int open_shared_tmp_record(const char *path, std::size_t limit) noexcept { return open_record(path, true, limit); }

bool read_shared_tmp_record(const char *path, std::string &out, std::size_t limit) noexcept {
  out.clear();
  const UniqueFd fd(open_shared_tmp_record(path, limit));
  return fd && read_all(fd.get(), out, limit);
}

bool write_tmp_record(const char *path, const char *data, size_t len) noexcept {
  ReplacementFile out(path);
  // Readable by the other programs that look for the record, whatever our umask.
  return out.ok() && fchmod(out.fd(), 0644) == 0 && write_all(out.fd(), data, len) && out.commit();
}

}  // namespace tq
