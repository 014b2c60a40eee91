/*
 * Answers config.section.option queries from parsed configuration files, unless TQ_SYSTEM_TQUCI is
 * defined. tquci_init checks that the configuration folder exists, tquci_get splits the key and
 * searches the package, and the handle keeps each package it loads until tquci_free, so changes
 * made on disk after that need a new handle to be seen.
 */
#ifndef TQ_SYSTEM_TQUCI
#include "uci/tquci.h"

#include <sys/stat.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "sys/sys_path.h"
#include "uci/uci_delta.h"

// Each configuration is loaded once per handle, as callers read several keys of one config; pending
// changes count, as they do for `uci get`.
struct tquci_handle {
  struct Loaded {
    std::string config;
    bool ok;
    tq::uci::Package package;
  };
  std::vector<Loaded> loaded;

  // The pointer is good only until another configuration is loaded, as loaded may then reallocate.
  // Failed loads are remembered too and not tried again.
  const tq::uci::Package *package(std::string_view config) {
    for (const auto &l : loaded)
      if (l.config == config) return l.ok ? &l.package : nullptr;
    Loaded l{std::string(config), false, {}};
    l.ok = tq::uci::load_current(l.config.c_str(), l.package);
    loaded.push_back(std::move(l));
    return loaded.back().ok ? &loaded.back().package : nullptr;
  }
};

namespace {

// Needs size of at least 1, which tquci_get ensures; a longer value is cut, so abcdef in 4 bytes
// becomes abc.
void copy_out(const std::string &value, char *buf, int size) {
  const size_t room = static_cast<size_t>(size) - 1;
  const size_t n = value.size() < room ? value.size() : room;
  std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
}

std::string lookup(tquci_handle &h, std::string_view key) {
  const size_t dot1 = key.find('.');
  if (dot1 == std::string_view::npos) return {};
  const size_t dot2 = key.find('.', dot1 + 1);
  // Exactly two dots are accepted: network.lan.proto splits at 7 and 11 into network, lan and
  // proto.
  if (dot2 == std::string_view::npos || key.find('.', dot2 + 1) != std::string_view::npos) return {};
  const tq::uci::Package *p = h.package(key.substr(0, dot1));
  if (p == nullptr) return {};
  const tq::uci::Section *s = p->find(key.substr(dot1 + 1, dot2 - dot1 - 1));
  if (s == nullptr) return {};
  const tq::uci::Option *o = s->find(key.substr(dot2 + 1));
  return o == nullptr ? std::string() : o->joined();
}

}  // namespace

extern "C" tquci_handle *tquci_init(void) {
  const tq::SysPath dir("/etc/config");
  struct stat st;
  if (!dir.ok() || stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  return new (std::nothrow) tquci_handle;
}

extern "C" int tquci_get(tquci_handle *handle, const char *key, char *buf, int size) {
  if (buf == nullptr || size <= 0) return -1;
  buf[0] = '\0';
  if (handle == nullptr || key == nullptr) return -1;
  try {
    const std::string value = lookup(*handle, key);
    copy_out(value, buf, size);
    // An absent option and an empty value both give -1; a value cut to fit still gives 0.
    return value.empty() ? -1 : 0;
  } catch (const std::bad_alloc &) {
    return -1;
  }
}

extern "C" void tquci_free(tquci_handle *handle) { delete handle; }
#endif
