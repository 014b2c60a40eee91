// The configuration-store client: single options of the configuration as `uci get` reads them,
// pending changes included. Ours over the board's configuration; the firmware may link its closed
// client instead (TQ_SYSTEM_TQUCI).
#pragma once

#include <memory>

namespace tq {

// A store handle for the length of one call.
class ConfigStore {
 public:
  ConfigStore() noexcept;
  ~ConfigStore();  // where Impl is complete
  ConfigStore(const ConfigStore &) = delete;
  ConfigStore &operator=(const ConfigStore &) = delete;

  explicit operator bool() const noexcept { return impl_ != nullptr; }
  // Copies option `option` of section `section` (a name or "@type[n]") of configuration `config`
  // into buf, NUL-terminated within size; an absent option leaves "". A list reads as its values
  // joined by one blank. False when the store is unavailable (the buffer is then untouched).
  bool get(const char *config, const char *section, const char *option, char *buf, int size) const noexcept;
  // Whether configuration `config` has section `section` (a name or "@type[n]"), so callers can
  // walk "@type[0]", "@type[1]", ... to the end. False also when the store is unavailable.
  bool has_section(const char *config, const char *section) const noexcept;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tq
