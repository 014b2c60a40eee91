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
  explicit Impl(tquci_handle *h) noexcept : handle(h) {}
  ~Impl() { tquci_free(handle); }
  Impl(const Impl &) = delete;
  Impl &operator=(const Impl &) = delete;
  tquci_handle *handle;
};

ConfigStore::ConfigStore() noexcept {
  tquci_handle *handle = tquci_init();
  if (handle == nullptr) return;
  impl_.reset(new (std::nothrow) Impl(handle));
  if (!impl_) tquci_free(handle);
}

ConfigStore::~ConfigStore() = default;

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
