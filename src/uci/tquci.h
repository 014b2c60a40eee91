// The configuration-store client. The firmware links its own closed libtquci (TQ_SYSTEM_TQUCI);
// elsewhere our reader over <root>/etc/config stands in, under the same names, pending changes
// included (through libuci where it is linked).
#pragma once

extern "C" {
struct tquci_handle;
// NULL when the store cannot be opened.
tquci_handle *tquci_init(void);
// Copies "config.section.option" into buf, NUL-terminated within size; an absent option leaves "".
// A list reads as its values joined by one blank.
int tquci_get(tquci_handle *handle, const char *key, char *buf, int size);
void tquci_free(tquci_handle *handle);
}

namespace tq {

// A store handle for the length of one call.
class ConfigStore {
 public:
  ConfigStore() noexcept : handle_(tquci_init()) {}
  ~ConfigStore() {
    if (handle_ != nullptr) tquci_free(handle_);
  }
  ConfigStore(const ConfigStore &) = delete;
  ConfigStore &operator=(const ConfigStore &) = delete;

  explicit operator bool() const noexcept { return handle_ != nullptr; }
  // False when the store is unavailable (the buffer is then untouched).
  bool get(const char *key, char *buf, int size) const noexcept {
    if (handle_ == nullptr) return false;
    tquci_get(handle_, key, buf, size);
    return true;
  }

 private:
  tquci_handle *handle_;
};

}  // namespace tq
