// System files: kernel nodes and tables, firmware status files and configurations. Whatever is not
// a regular file once links are followed (a FIFO, a device, a socket, a directory, a link loop)
// counts as absent, so a planted or broken node can neither block a reader nor open a device.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "sys/handles.h"

// Overwrites a final line feed with NUL; a carriage return before it stays. NULL is ignored.
void strip_trailing_newline(char *line) noexcept;

namespace tq {

// Far above any configuration or kernel table a router holds; a longer file is not read at all.
inline constexpr std::size_t kSysTextLimit = std::size_t{16} << 20;

// An opener returns a handle, empty when the file is absent in the sense above; every other
// reader returns whether it read, and puts what it read where the caller says.

// Opens `path` for reading (close-on-exec, never a controlling terminal) only when it names a
// regular file, whose status is then in `st`; with follow_links false a link at the path counts
// as absent. Nothing else at the path is ever opened, even while its name is being swapped. Needs
// /proc: without it nothing outside /proc and /sys opens (there, where only the kernel makes
// entries, and off the links that lead anywhere, the path is opened directly).
UniqueFd open_regular_file(const char *path, bool follow_links, struct stat &st) noexcept;

// Opens a system file for reading, as open_regular_file following links. Empty when the file is
// absent in the sense above.
UniqueFd open_sys_file(const char *path) noexcept;
// The same as a stream, for the line and record readers.
UniqueFile open_sys_stream(const char *path) noexcept;
// Whether a command line may read the file: the same test, for a path written into shell text.
bool sys_file_usable(const char *path) noexcept;

// The line-th line (counted from 1) of the stream into buf, as the file helpers define it: each
// read takes at most size - 1 bytes, so a longer line counts as several; a final line feed of the
// line reached is dropped; past the end buf holds the last read, or stays as it was for an empty
// stream. A line of 0 or less is never reached. size must be at least 1.
void read_line_of(FILE *f, char *buf, int size, int line) noexcept;
// read_line_of on a system file: false when absent (buf untouched).
bool read_sys_line(const char *path, char *buf, int size, int line = 1) noexcept;

// The whole file, at most `limit` bytes; false when absent, unreadable or longer than that.
bool read_sys_text(const char *path, std::string &out, std::size_t limit = kSysTextLimit) noexcept;
// At most `size` bytes from the start of the file, their count in `got`; false when absent or
// unreadable.
bool read_sys_prefix(const char *path, char *buf, std::size_t size, std::size_t &got) noexcept;

// The next line of the stream into buf, line feed kept, NUL-terminated. A line that does not fit
// is consumed to its end and yields an empty buf, so no piece of it reads as a line of its own.
// False at the end of the stream.
bool next_line(FILE *f, char *buf, std::size_t size) noexcept;

}  // namespace tq
