// Small records the library keeps under /tmp, a folder where any local user may plant links,
// FIFOs and files of their own: other firmware reads them at their fixed paths.
#pragma once

#include <cstddef>

namespace tq {

// Opens the record for reading (a descriptor the caller closes) only when it is a regular file
// owned by this process's user, with one name, that neither group nor others may write; -1
// (absent) otherwise.
// A link at the path is never followed and a FIFO never blocks.
int open_tmp_record(const char *path) noexcept;
// The same for a record root may leave for every user to read: owned by this process's user or
// by root.
int open_shared_tmp_record(const char *path) noexcept;

// Replaces the record with `data`: written to a new file in the same folder, never through a
// link, then renamed over whatever was at the path. False when it could not be written.
bool write_tmp_record(const char *path, const char *data, size_t len) noexcept;

}  // namespace tq
