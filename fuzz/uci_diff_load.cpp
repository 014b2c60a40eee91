// What readers get, against libuci's uci_load on the same board folders: the configuration file,
// an override in /var/run/uci and pending changes in /tmp/.uci, each present or not. The input is
// one byte of flags (1: a configuration file, 2: an override, 4: a delta) and then the three texts,
// separated by 0x1e.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "uci/uci_load.h"
#include "uci_compare.h"
#include "uci_libuci.h"

namespace {

const char *const kFolders[] = {"/etc", "/etc/config", "/var", "/var/run", "/var/run/uci", "/tmp", "/tmp/.uci"};

// A plain array: it outlives the static destructors that run before the atexit handler.
char g_root[] = "/tmp/uci-diff-load-XXXXXX";

std::string root() { return g_root; }

void remove_root() {
  for (const char *folder : {"/etc/config", "/var/run/uci", "/tmp/.uci"}) unlink((root() + folder + "/fz").c_str());
  for (size_t i = sizeof kFolders / sizeof kFolders[0]; i-- > 0;) rmdir((root() + kFolders[i]).c_str());
  rmdir(g_root);
}

void make_root() {
  if (mkdtemp(g_root) == nullptr) std::abort();
  for (const char *dir : kFolders)
    if (mkdir((root() + dir).c_str(), 0755) != 0) std::abort();
  std::atexit(remove_root);
}

void place(const char *folder, bool present, std::string_view text) {
  const std::string path = root() + folder + "/fz";
  unlink(path.c_str());
  if (!present) return;
  FILE *f = std::fopen(path.c_str(), "we");
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) std::abort();
}

// libuci replays the deltas of every folder on its path, its compiled-in /tmp/.uci first; only the
// board's may count.
void keep_only_delta_folder(uci_context *ctx, const char *folder) {
  uci_element *e = nullptr, *tmp = nullptr;
  uci_foreach_element_safe(&ctx->delta_path, tmp, e) {
    if (std::strcmp(e->name, folder) == 0) continue;
    e->list.prev->next = e->list.next;
    e->list.next->prev = e->list.prev;
    std::free(e->name);
    std::free(e);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool made = (make_root(), true);
  (void)made;
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  // libuci's reading of a NUL depends on its buffer size; ours refuses such a file.
  if (input.find('\0', 1) != std::string_view::npos) return 0;
  const unsigned flags = data[0];
  std::string_view rest = input.substr(1), texts[3];
  for (int i = 0; i < 3; ++i) {
    const size_t end = i < 2 ? rest.find('\x1e') : std::string_view::npos;
    texts[i] = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  place("/etc/config", flags & 1, texts[0]);
  place("/var/run/uci", flags & 2, texts[1]);
  place("/tmp/.uci", flags & 4, texts[2]);

  setenv("TQ_UTILS_ROOT", root().c_str(), 1);
  tq::uci::Package ours;
  const bool loaded = tq::uci::load_current("fz", ours);
  unsetenv("TQ_UTILS_ROOT");

  uci_fuzz::Libuci uci;
  uci_context *ctx = uci.context();
  // uci_free_context leaves a folder set by uci_set_conf2dir allocated; setting none frees it.
  struct Conf2dirRelease {
    uci_context *ctx;
    ~Conf2dirRelease() { uci_set_conf2dir(ctx, nullptr); }
  } const release{ctx};
  const std::string confdir = root() + "/etc/config", conf2dir = root() + "/var/run/uci", deltas = root() + "/tmp/.uci";
  if (uci_set_confdir(ctx, confdir.c_str()) != UCI_OK || uci_set_conf2dir(ctx, conf2dir.c_str()) != UCI_OK ||
      uci_set_savedir(ctx, deltas.c_str()) != UCI_OK)
    std::abort();
  keep_only_delta_folder(ctx, deltas.c_str());
  uci_package *p = nullptr;
  if (uci_load(ctx, "fz", &p) != UCI_OK) p = nullptr;
  if (p == nullptr) {
    if (loaded) uci_fuzz::fail("libuci loads nothing where we load", input, &ours, nullptr);
    return 0;
  }
  const tq::uci::Package theirs = uci_fuzz::to_model(p);
  if (!loaded) uci_fuzz::fail("we load nothing where libuci loads", input, nullptr, &theirs);
  if (!uci_fuzz::same_package(ours, theirs)) uci_fuzz::fail("readings differ", input, &ours, &theirs);
  return 0;
}
