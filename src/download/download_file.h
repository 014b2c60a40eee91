// Where a download is written until it is complete: no other user can read it meanwhile, and a
// process killed mid-transfer leaves nothing behind for good.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "sys/handles.h"

namespace tq {

// The named form of the new file is "<target's name>.tq-part-" and six letters or digits.
inline constexpr std::string_view kPartMarker = ".tq-part-";

// Whether `name` has the form above.
bool is_part_name(std::string_view name) noexcept;

// Removes from the folder `dir` the new files of downloads that were killed: named as above, regular,
// owned by this user and not locked by a download in progress. Another user's file, a link or a FIFO
// at such a name is left alone.
void remove_stale_parts(int dir) noexcept;

// 0666 less the process's umask, the mode open(2) gives a new file; 0600 where the umask cannot be
// read (it cannot be asked for without changing it, which races with other threads).
mode_t new_file_mode() noexcept;

class DownloadFile {
 public:
  // Cleans up the target's folder as remove_stale_parts does, then opens the new file there, mode
  // 0600: unnamed where the file system allows, else created exclusively under a name of the form
  // above and locked for as long as this object holds it.
  explicit DownloadFile(const char *target) noexcept;
  ~DownloadFile() { drop(); }  // drops the new file unless it was committed
  DownloadFile(const DownloadFile &) = delete;
  DownloadFile &operator=(const DownloadFile &) = delete;

  bool ok() const noexcept { return static_cast<bool>(fd_); }
  int fd() const noexcept { return fd_.get(); }
  // Gives the file `mode`, flushes it and renames it over the target; false, with the new file gone
  // and the target as it was, when any step fails.
  bool commit(mode_t mode) noexcept;

 private:
  void pick_part_name() noexcept;
  bool open_named() noexcept;
  bool link_unnamed() noexcept;
  void drop() noexcept;

  UniqueFd dir_;
  UniqueFd fd_;
  std::string base_;  // the target's name in its folder
  std::string part_;  // the new file's name there; empty while it has none
};

}  // namespace tq
