#include "sys/replace_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>

namespace tq {

namespace {

constexpr int kNameTries = 64;

}  // namespace

void random_suffix(char (&out)[7]) noexcept {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    bits = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(getpid());
  }
  for (char &c : out) {
    c = kChars[bits % (sizeof kChars - 1)];
    bits /= sizeof kChars - 1;
  }
  out[6] = '\0';
}

ReplacementFile::ReplacementFile(const char *target, mode_t mode) noexcept {
  if (target == nullptr || target[0] == '\0') return;
  try {
    target_ = target;
    const size_t slash = target_.rfind('/');
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
    base_at_ = slash == std::string::npos ? 0 : slash + 1;
    temp_.reserve(target_.size() + 9);
  } catch (const std::bad_alloc &) {
    return;
  }
  for (int i = 0; i < kNameTries; ++i) {
    char suffix[7];
    random_suffix(suffix);
    // Hidden beside the target: a reader listing the folder (libuci's list of configurations)
    // never takes a half-written file for one of its own.
    temp_.assign(target_, 0, base_at_).append(".").append(target_, base_at_).append(".").append(suffix);
    fd_.reset(::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
    if (fd_ || errno != EEXIST) break;
  }
  if (!fd_) temp_.clear();
}

ReplacementFile::~ReplacementFile() {
  fd_.reset();
  if (!temp_.empty()) unlink(temp_.c_str());
}

bool ReplacementFile::commit() noexcept {
  if (!fd_) return false;
  // Flushed first: a power cut after the rename must not leave an empty file in place of the old.
  const int fd = fd_.release();
  bool ok = fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temp_.c_str(), target_.c_str()) != 0) return false;
  temp_.clear();
  // The rename itself survives a power cut only once the folder is on disk.
  const UniqueFd dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) fsync(dir.get());
  return true;
}

}  // namespace tq
