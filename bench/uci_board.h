// Boards for the configuration benchmarks: a board_special configuration with device_sn read last,
// in a temporary system root.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench_uci {

// Named port sections until the text holds `size` bytes or `sections` sections, whichever comes
// first, or one section with many options; device_sn is the last option of the last section.
inline std::string configuration(size_t size, bool one_section, size_t sections = static_cast<size_t>(-1)) {
  std::string text = one_section ? "config hardware 'hardware'\n" : "";
  char line[96];
  for (unsigned i = 0; text.size() < size && (one_section || i < sections); ++i) {
    if (one_section) {
      std::snprintf(line, sizeof line, "\toption opt%u 'value %u'\n", i, i);
    } else {
      std::snprintf(line, sizeof line, "config port 'port%u'\n\toption name 'lan%u'\n\tlist vlan '%u'\n\n", i, i, i);
    }
    text += line;
  }
  if (!one_section) text += "config hardware 'hardware'\n";
  text += "\toption device_sn 'SN0123456789'\n";
  return text;
}

// <root>/etc/config/board_special holding `text`, and TQ_UTILS_ROOT set to the root meanwhile.
class BoardRoot {
 public:
  explicit BoardRoot(const std::string &text) {
    char pattern[] = "/tmp/uci-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    root_ = pattern;
    mkdir((root_ + "/etc").c_str(), 0755);
    mkdir(config_dir().c_str(), 0755);
    file_ = config_dir() + "/board_special";
    FILE *f = std::fopen(file_.c_str(), "w");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) std::abort();
    setenv("TQ_UTILS_ROOT", root_.c_str(), 1);
  }
  ~BoardRoot() {
    unsetenv("TQ_UTILS_ROOT");
    unlink(file_.c_str());
    rmdir(config_dir().c_str());
    rmdir((root_ + "/etc").c_str());
    rmdir(root_.c_str());
  }
  BoardRoot(const BoardRoot &) = delete;
  BoardRoot &operator=(const BoardRoot &) = delete;

  const std::string &root() const { return root_; }
  std::string config_dir() const { return root_ + "/etc/config"; }

 private:
  std::string root_, file_;
};

}  // namespace bench_uci
