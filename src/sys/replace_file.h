// A file written beside its target under a name of its own and renamed over the target once
// complete: readers see the old file or the whole new one, and whatever was at the path (a link,
// a FIFO) is replaced, never written through.
#pragma once

#include <sys/types.h>

#include <string>

#include "sys/handles.h"

namespace tq {

// Six letters or digits for a file name of our own; names need not be secret, only hard to plant
// all in advance.
void random_suffix(char (&out)[7]) noexcept;

class ReplacementFile {
 public:
  // Creates the new file in the target's folder with `mode` less the umask, as open(2) would:
  // exclusively, so a name someone planted first is never opened.
  explicit ReplacementFile(const char *target, mode_t mode = 0666) noexcept;
  ~ReplacementFile();  // removes the new file unless it was committed
  ReplacementFile(const ReplacementFile &) = delete;
  ReplacementFile &operator=(const ReplacementFile &) = delete;

  bool ok() const noexcept { return static_cast<bool>(fd_); }
  int fd() const noexcept { return fd_.get(); }
  // Flushes, closes and renames the new file over the target, then flushes the folder; false,
  // with the new file removed and the target as it was, when any step before the rename fails.
  bool commit() noexcept;

 private:
  std::string target_, folder_, temp_;
  std::size_t base_at_ = 0;  // where the target's own name starts
  UniqueFd fd_;
};

}  // namespace tq
