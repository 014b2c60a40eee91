#include "download/download_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "sys/handles.h"
#include "sys/replace_file.h"
#include "sys/sys_file.h"

namespace tq {

namespace {

constexpr int kNameTries = 64;
constexpr std::size_t kSuffixLength = 6;

bool same_file(const struct stat &a, const struct stat &b) noexcept {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool is_name_char(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void remove_if_stale(int dir, const char *name) noexcept {
  struct stat named {};
  if (fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) || named.st_uid != geteuid())
    return;
  // Non-blocking: the name may have become a FIFO since we looked.
  const UniqueFd fd(openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (!fd || fstat(fd.get(), &opened) != 0 || !same_file(opened, named) || flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
    return;
  // Looked at again under the lock: a download that was committing has renamed it away by now.
  if (fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named)) unlinkat(dir, name, 0);
}

}  // namespace

bool is_part_name(std::string_view name) noexcept {
  if (name.size() <= kPartMarker.size() + kSuffixLength) return false;
  const std::string_view suffix = name.substr(name.size() - kSuffixLength);
  for (const char c : suffix)
    if (!is_name_char(c)) return false;
  return name.substr(name.size() - kSuffixLength - kPartMarker.size(), kPartMarker.size()) == kPartMarker;
}

void remove_stale_parts(int dir) noexcept {
  const int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  const UniqueDir entries(fdopendir(listing));
  if (!entries) {
    close(listing);
    return;
  }
  while (const dirent *entry = readdir(entries.get()))
    if (is_part_name(entry->d_name)) remove_if_stale(dir, entry->d_name);
}

mode_t new_file_mode() noexcept {
  constexpr mode_t kUnknown = 0600;
  char status[1024];
  size_t len = 0;
  if (!read_sys_prefix("/proc/self/status", status, sizeof status - 1, len) || len == 0) return kUnknown;
  status[len] = '\0';
  const char *line = std::strstr(status, "\nUmask:");
  if (line == nullptr) return kUnknown;
  char *end = nullptr;
  const unsigned long mask = std::strtoul(line + std::strlen("\nUmask:"), &end, 8);
  if (end == line + std::strlen("\nUmask:") || mask > 0777) return kUnknown;
  return 0666 & ~static_cast<mode_t>(mask);
}

DownloadFile::DownloadFile(const char *target) noexcept {
  if (target == nullptr || target[0] == '\0') return;
  const char *slash = std::strrchr(target, '/');
  const char *base = slash == nullptr ? target : slash + 1;
  if (base[0] == '\0') return;
  try {
    base_ = base;
    part_.reserve(base_.size() + kPartMarker.size() + kSuffixLength);
    const std::string folder = slash == nullptr ? "." : slash == target ? "/" : std::string(target, slash);
    dir_.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  } catch (const std::bad_alloc &) {
    return;
  }
  if (!dir_) return;
  remove_stale_parts(dir_.get());
  fd_.reset(openat(dir_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (fd_) {
    // Only for the moment it is linked under a name at commit; no one else can reach it before.
    flock(fd_.get(), LOCK_EX | LOCK_NB);
    return;
  }
  // EISDIR: a kernel that does not know O_TMPFILE takes it for O_DIRECTORY.
  if (errno == EOPNOTSUPP || errno == EISDIR) open_named();
}

void DownloadFile::pick_part_name() noexcept {
  char suffix[kSuffixLength + 1];
  random_suffix(suffix);
  // Within the capacity reserved up front: no allocation.
  part_.assign(base_).append(kPartMarker).append(suffix);
}

bool DownloadFile::open_named() noexcept {
  for (int i = 0; i < kNameTries; ++i) {
    pick_part_name();
    UniqueFd fd(
        openat(dir_.get(), part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      break;
    }
    int locked = 0;
    while ((locked = flock(fd.get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      unlinkat(dir_.get(), part_.c_str(), 0);
      break;
    }
    // Another call's clean-up may have taken the file between its creation and our lock.
    struct stat opened {};
    struct stat named {};
    if (fstat(fd.get(), &opened) == 0 && fstatat(dir_.get(), part_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(opened, named)) {
      fd_ = std::move(fd);
      return true;
    }
  }
  part_.clear();
  return false;
}

bool DownloadFile::link_unnamed() noexcept {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_.get());
  for (int i = 0; i < kNameTries; ++i) {
    pick_part_name();
    // Through /proc for any user; the empty path needs a capability but no /proc.
    if (linkat(AT_FDCWD, self, dir_.get(), part_.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno != EEXIST && linkat(fd_.get(), "", dir_.get(), part_.c_str(), AT_EMPTY_PATH) == 0))
      return true;
    if (errno != EEXIST) break;
  }
  part_.clear();
  return false;
}

bool DownloadFile::commit(mode_t mode) noexcept {
  if (!fd_) return false;
  // Flushed first: a power cut after the rename must not leave an empty file in place of the old.
  // Renamed while still locked, so no clean-up takes it for a dead download's.
  const bool ok = fchmod(fd_.get(), mode) == 0 && fdatasync(fd_.get()) == 0 && (!part_.empty() || link_unnamed()) &&
                  renameat(dir_.get(), part_.c_str(), dir_.get(), base_.c_str()) == 0;
  if (ok) part_.clear();
  drop();
  return ok;
}

void DownloadFile::drop() noexcept {
  if (!part_.empty()) unlinkat(dir_.get(), part_.c_str(), 0);
  part_.clear();
  fd_.reset();
}

}  // namespace tq
