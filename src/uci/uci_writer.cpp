#include "uci/uci_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "sys/fd_io.h"
#include "sys/replace_file.h"

namespace tq::uci {

namespace {

void append_quoted(std::string &out, std::string_view value) {
  out.push_back('\'');
  for (const char c : value) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  out.push_back('\'');
}

}  // namespace

void set_option(Section &section, std::string_view name, std::string_view value) {
  Option *o = section.find(name);
  if (o == nullptr) {
    if (!value.empty()) section.options.push_back(Option{std::string(name), false, {std::string(value)}});
  } else if (value.empty()) {
    section.erase(o);
  } else {
    o->is_list = false;
    o->values.assign(1, std::string(value));
  }
}

std::string format(const Package &package) {
  std::string out = "\n";
  for (const Section &s : package.sections) {
    out += "config ";
    // A type may hold what ends or quotes a bare word (libuci's own commit then loses it).
    if (s.type.find_first_of("'\"#;\\") == std::string::npos)
      out += s.type;
    else
      append_quoted(out, s.type);
    if (!s.anonymous) {
      out.push_back(' ');
      append_quoted(out, s.name);
    }
    out.push_back('\n');
    for (const Option &o : s.options) {
      for (const std::string &v : o.values) {
        out += o.is_list ? "\tlist " : "\toption ";
        out += o.name;
        out.push_back(' ');
        append_quoted(out, v);
        out.push_back('\n');
      }
    }
    out.push_back('\n');
  }
  return out;
}

bool LockedConfigFile::open(const char *path) noexcept {
  try {
    // A writer that renamed its new file into place while we waited for the lock leaves us holding
    // the replaced inode; look again until the locked file is the one the path names. Each retry
    // means another writer got through, so the bound only stops a path that never settles.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const UniqueMalloc<char> real(realpath(path, nullptr));
      if (!real) return false;
      UniqueFd fd(::open(real.get(), O_RDWR | O_CLOEXEC));
      if (!fd) return false;
      int locked;
      while ((locked = flock(fd.get(), LOCK_EX)) != 0 && errno == EINTR) {
      }
      if (locked != 0) return false;
      struct stat held, named;
      if (fstat(fd.get(), &held) != 0) return false;
      if (stat(real.get(), &named) != 0 || held.st_dev != named.st_dev || held.st_ino != named.st_ino) continue;
      if (!S_ISREG(held.st_mode) || !read_all(fd.get(), text_)) return false;
      real_path_ = real.get();
      mode_ = held.st_mode & 07777;
      fd_ = std::move(fd);
      return true;
    }
    return false;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

bool LockedConfigFile::replace(std::string_view text) noexcept {
  if (!fd_) return false;
  // Ours alone until written: a secret's file (wireless keys) is never readable on the way; then the
  // old file's mode exactly, whatever our umask.
  ReplacementFile out(real_path_.c_str(), 0600);
  return out.ok() && fchmod(out.fd(), mode_) == 0 && write_all(out.fd(), text.data(), text.size()) && out.commit();
}

}  // namespace tq::uci
