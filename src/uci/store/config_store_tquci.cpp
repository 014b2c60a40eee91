#include <cstdio>
#include <cstring>
#include <new>

#include "uci/config_store.h"

// The firmware's closed client, read-only: options are named by one dotted key.
extern "C" {
struct tquci_handle;
tquci_handle *tquci_init(void);
int tquci_get(tquci_handle *handle, const char *key, char *buf, int size);
void tquci_free(tquci_handle *handle);
}

namespace tq {

struct ConfigStore::Impl {
  tquci_handle *handle;
};

ConfigStore::ConfigStore() noexcept : impl_(nullptr) {
  tquci_handle *handle = tquci_init();
  if (handle == nullptr) return;
  impl_ = new (std::nothrow) Impl{handle};
  if (impl_ == nullptr) tquci_free(handle);
}

ConfigStore::~ConfigStore() {
  if (impl_ == nullptr) return;
  tquci_free(impl_->handle);
  delete impl_;
}

bool ConfigStore::get(const char *config, const char *section, const char *option, char *buf, int size) const noexcept {
  if (impl_ == nullptr) return false;
  if (buf == nullptr || size <= 0) return true;
  buf[0] = '\0';
  if (config == nullptr || section == nullptr || option == nullptr) return true;
  // A dot within a part would name another option.
  if (std::strchr(config, '.') != nullptr || std::strchr(section, '.') != nullptr ||
      std::strchr(option, '.') != nullptr)
    return true;
  char key[512];
  const int n = std::snprintf(key, sizeof key, "%s.%s.%s", config, section, option);
  if (n > 0 && static_cast<size_t>(n) < sizeof key) tquci_get(impl_->handle, key, buf, size);
  return true;
}

// The client knows no sections as such: "config.section" reads the section's type, as `uci get`
// does, and an absent section reads as nothing.
bool ConfigStore::has_section(const char *config, const char *section) const noexcept {
  if (impl_ == nullptr || config == nullptr || section == nullptr) return false;
  if (std::strchr(config, '.') != nullptr || std::strchr(section, '.') != nullptr) return false;
  char key[512], type[64] = {};
  const int n = std::snprintf(key, sizeof key, "%s.%s", config, section);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof key) return false;
  tquci_get(impl_->handle, key, type, sizeof type);
  return type[0] != '\0';
}

}  // namespace tq
