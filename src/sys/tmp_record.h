// Small records kept under /tmp, a folder where any local user may plant links, FIFOs and files of
// their own: the library's caches, and status files the firmware leaves there for others to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tq {

// Far above any status file the firmware keeps under /tmp; a longer one is not read at all.
inline constexpr std::size_t kTmpRecordLimit = std::size_t{1} << 20;

// Opens the record for reading (a descriptor the caller closes) only when it is a regular file
// owned by this process's user, with one name, that neither group nor others may write, and no
// longer than `limit` bytes; -1 (absent) otherwise. A link at the path is never followed, and
// nothing else at the path (a FIFO, a device) is ever opened.
int open_tmp_record(const char *path, std::size_t limit = SIZE_MAX) noexcept;
// The same for a record root may leave for every user to read: owned by this process's user or
// by root.
int open_shared_tmp_record(const char *path, std::size_t limit = SIZE_MAX) noexcept;
// The whole of such a shared record, at most `limit` bytes; false when absent, unreadable or
// longer than that.
bool read_shared_tmp_record(const char *path, std::string &out, std::size_t limit = kTmpRecordLimit) noexcept;

// Replaces the record with `data`: written to a new file in the same folder, never through a
// link, then renamed over whatever was at the path. False when it could not be written.
bool write_tmp_record(const char *path, const char *data, size_t len) noexcept;

}  // namespace tq
