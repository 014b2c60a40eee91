#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "sys/sys_path.h"
#include "uci/config_store.h"
#include "uci/uci_load.h"

namespace tq {

// Each configuration is loaded once per handle, as callers read several options of one.
struct ConfigStore::Impl {
  struct Loaded {
    std::string config;
    bool ok;
    uci::Package package;
  };
  std::vector<Loaded> loaded;

  const uci::Package *package(const char *config) {
    for (const auto &l : loaded)
      if (l.config == config) return l.ok ? &l.package : nullptr;
    Loaded l{config, false, {}};
    l.ok = uci::load_current(config, l.package);
    loaded.push_back(std::move(l));
    return loaded.back().ok ? &loaded.back().package : nullptr;
  }

  const uci::Section *section_of(const char *config, const char *section) {
    const uci::Package *p = package(config);
    return p == nullptr ? nullptr : p->find(section);
  }

  std::string lookup(const char *config, const char *section, const char *option) {
    const uci::Section *s = section_of(config, section);
    const uci::Option *o = s == nullptr ? nullptr : s->find(option);
    return o == nullptr ? std::string() : o->joined();
  }
};

namespace {

// The store is there when the board has its configuration folder.
bool store_present() noexcept {
  const SysPath dir("/etc/config");
  struct stat st;
  return dir.ok() && stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

ConfigStore::ConfigStore() noexcept : impl_(store_present() ? new (std::nothrow) Impl : nullptr) {}

ConfigStore::~ConfigStore() = default;

bool ConfigStore::get(const char *config, const char *section, const char *option, char *buf, int size) const noexcept {
  if (impl_ == nullptr) return false;
  if (buf == nullptr || size <= 0) return true;
  buf[0] = '\0';
  if (config == nullptr || section == nullptr || option == nullptr) return true;
  try {
    const std::string value = impl_->lookup(config, section, option);
    const size_t n = std::min(value.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buf, value.data(), n);
    buf[n] = '\0';
  } catch (const std::bad_alloc &) {
  }
  return true;
}

bool ConfigStore::has_section(const char *config, const char *section) const noexcept {
  if (impl_ == nullptr || config == nullptr || section == nullptr) return false;
  try {
    return impl_->section_of(config, section) != nullptr;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace tq
