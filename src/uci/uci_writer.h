// Writing UCI configuration back: the text libuci's commit produces, and replacing a configuration
// file so that a reader or a crash sees either the old or the new file, never a mix.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "sys/handles.h"
#include "uci/uci_text.h"

namespace tq::uci {

// Sets a plain option as libuci's uci_set does: an existing option (a list too) is replaced where
// it stands, a new one goes last, an empty value deletes the option.
void set_option(Section &section, std::string_view name, std::string_view value);

// The canonical layout of a commit: a leading empty line, then per section "config TYPE 'NAME'"
// (no name when anonymous), TAB-indented options and lists, every value single-quoted, and an
// empty line after each section.
std::string format(const Package &package);

// A configuration file held under an exclusive flock (the lock libuci takes to commit) while it is
// read and replaced.
class LockedConfigFile {
 public:
  // Opens an existing file (following symbolic links), locks it and reads it; false on any failure.
  bool open(const char *path) noexcept;
  const std::string &text() const noexcept { return text_; }
  // Writes `text` to a temporary file in the same folder with the old file's mode, syncs it and
  // renames it over the file. False when the old file was left in place.
  bool replace(std::string_view text) noexcept;

 private:
  UniqueFd fd_;
  std::string real_path_;
  std::string text_;
  mode_t mode_ = 0;
};

}  // namespace tq::uci
