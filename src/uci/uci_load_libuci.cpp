#ifdef TQ_WITH_UCI
#include <setjmp.h>
#include <stdbool.h>
#include <stdio.h>

#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
#include <uci.h>
}

#include "sys/sys_path.h"
#include "uci/uci_delta.h"

namespace tq::uci {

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

// libuci always searches its compiled-in /tmp/.uci for deltas, before any folder it is given, and has
// no call to drop it: unlink every other folder from the list (libuci allocates the entries with
// malloc and strdup, and frees them the same way).
void keep_only_delta_folder(uci_context *ctx, const char *folder) noexcept {
  uci_element *e = nullptr, *tmp = nullptr;
  uci_foreach_element_safe(&ctx->delta_path, tmp, e) {
    if (std::strcmp(e->name, folder) == 0) continue;
    e->list.prev->next = e->list.next;
    e->list.next->prev = e->list.prev;
    std::free(e->name);
    std::free(e);
  }
}

// Under a system root every folder libuci uses is the board's: the configuration, its override
// folder and the deltas, so that neither the host's /var/run/uci nor its /tmp/.uci leaks in.
bool use_root(uci_context *ctx) noexcept {
  if (firmware_paths()) return true;
  const SysPath confdir("/etc/config"), overrides("/var/run/uci"), deltas("/tmp/.uci");
  if (!confdir.ok() || !overrides.ok() || !deltas.ok()) return false;
  if (uci_set_confdir(ctx, confdir) != UCI_OK || uci_set_conf2dir(ctx, overrides) != UCI_OK ||
      uci_set_savedir(ctx, deltas) != UCI_OK)
    return false;
  keep_only_delta_folder(ctx, deltas);
  return true;
}

// libuci reports errors by longjmp within its own calls; this frame owns nothing.
uci_package *load_package(uci_context *ctx, const char *config) noexcept {
  uci_package *package = nullptr;
  if (!use_root(ctx) || uci_load(ctx, config, &package) != UCI_OK) return nullptr;
  return package;
}

void copy_package(uci_package *package, Package &out) {
  uci_element *se = nullptr;
  uci_foreach_element(&package->sections, se) {
    const uci_section *s = uci_to_section(se);
    Section section{s->type, se->name, s->anonymous, {}};
    uci_element *oe = nullptr;
    uci_foreach_element(&s->options, oe) {
      const uci_option *o = uci_to_option(oe);
      Option option{oe->name, o->type == UCI_TYPE_LIST, {}};
      if (o->type == UCI_TYPE_STRING) {
        option.values.emplace_back(o->v.string);
      } else if (o->type == UCI_TYPE_LIST) {
        uci_element *ve = nullptr;
        uci_foreach_element(&o->v.list, ve) option.values.emplace_back(ve->name);
      }
      section.options.push_back(std::move(option));
    }
    out.sections.push_back(std::move(section));
  }
}

}  // namespace

bool load_current(const char *config, Package &out) {
  out.sections.clear();
  if (config == nullptr || !valid_name(config)) return false;
  const UciContext ctx;
  if (ctx.get() == nullptr) return false;
  uci_package *package = load_package(ctx.get(), config);
  if (package == nullptr) return false;
  try {
    copy_package(package, out);
    return true;
  } catch (const std::bad_alloc &) {
    out.sections.clear();
    return false;
  }
}

}  // namespace tq::uci
#endif
