#ifdef TQ_WITH_UCI
#include <setjmp.h>
#include <stdbool.h>
#include <stdio.h>

#include <cstdio>
#include <cstring>

extern "C" {
#include <uci.h>
}

#include "support/network_config.h"
#include "support/sys_path.h"

namespace tq::network_config {

namespace {

// The context owns every package loaded in it.
class UciContext {
 public:
  UciContext() noexcept : ctx_(uci_alloc_context()) {}
  ~UciContext() {
    if (ctx_ != nullptr) uci_free_context(ctx_);
  }
  UciContext(const UciContext &) = delete;
  UciContext &operator=(const UciContext &) = delete;
  uci_context *get() const noexcept { return ctx_; }

 private:
  uci_context *ctx_;
};

// libuci reports errors by longjmp within its own calls: this frame owns nothing that needs a
// destructor, and every buffer it hands over is a plain array.
bool set_in_context(uci_context *ctx, const char *device, const char *option, const char *value) noexcept {
  uci_package *package = nullptr;
  if (uci_load(ctx, "network", &package) != UCI_OK || package == nullptr) return false;

  uci_section *found = nullptr;
  uci_element *e = nullptr;
  uci_foreach_element(&package->sections, e) {
    uci_section *s = uci_to_section(e);
    if (std::strcmp(s->type, "device") != 0) continue;
    const char *name = uci_lookup_option_string(ctx, s, "name");  // NULL for a list
    if (name != nullptr && std::strcmp(name, device) == 0) {
      found = s;
      break;
    }
  }

  bool committed = false;
  bool package_valid = true;
  if (found != nullptr) {
    char key[256];
    const int n = std::snprintf(key, sizeof key, "network.%s.%s", found->e.name, option);
    uci_ptr ptr;
    std::memset(&ptr, 0, sizeof ptr);
    // A missing option still looks up with status 0 and the section found; uci_set then adds it.
    if (n > 0 && static_cast<size_t>(n) < sizeof key && uci_lookup_ptr(ctx, &ptr, key, true) == UCI_OK &&
        ptr.s != nullptr) {
      ptr.value = value;
      if (uci_set(ctx, &ptr) == UCI_OK) {
        committed = uci_commit(ctx, &package, false) == UCI_OK;
        package_valid = committed;  // a failed commit may have dropped it; the context still frees it
      }
    }
  }
  if (package_valid && package != nullptr) uci_unload(ctx, package);
  return committed;
}

}  // namespace

bool set_device_option(const char *device, const char *option, const char *value) noexcept {
  if (device == nullptr || option == nullptr || value == nullptr) return false;
  const UciContext ctx;
  if (ctx.get() == nullptr) return false;
  // Without a system root libuci's own defaults are the firmware's paths. Setting the save folder
  // again would add it to the delta search path a second time and replay each delta twice.
  if (!firmware_paths()) {
    const SysPath confdir("/etc/config");
    const SysPath savedir("/tmp/.uci");
    if (!confdir.ok() || !savedir.ok()) return false;
    if (uci_set_confdir(ctx.get(), confdir) != UCI_OK || uci_set_savedir(ctx.get(), savedir) != UCI_OK) return false;
  }
  return set_in_context(ctx.get(), device, option, value);
}

}  // namespace tq::network_config
#endif
