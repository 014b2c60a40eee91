/* The same question through libuci, as a C program would ask it: a fresh context over the board's
 * configuration, one lookup, the context freed (between the same markers). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uci.h>
#include <unistd.h>

static char answer[64];

__attribute__((noinline)) static const char *ask(const char *confdir, const char *savedir) {
  char key[] = "board_special.hardware.model";
  struct uci_ptr ptr;
  struct uci_context *ctx = uci_alloc_context();
  const char *found = NULL;
  memset(&ptr, 0, sizeof ptr);
  if (ctx == NULL) return NULL;
  if (uci_set_confdir(ctx, confdir) == UCI_OK && uci_set_savedir(ctx, savedir) == UCI_OK &&
      uci_lookup_ptr(ctx, &ptr, key, true) == UCI_OK) {
    snprintf(answer, sizeof answer, "%s", ptr.o != NULL && ptr.o->type == UCI_TYPE_STRING ? ptr.o->v.string : "");
    found = answer;
  }
  uci_free_context(ctx);
  return found;
}

int main(void) {
  const char *root = getenv("TQ_UTILS_ROOT");
  char confdir[4096], savedir[4096];
  snprintf(confdir, sizeof confdir, "%s/etc/config", root ? root : "");
  snprintf(savedir, sizeof savedir, "%s/tmp/.uci", root ? root : "");
  getppid();
  const char *model = ask(confdir, savedir);
  getppid();
  return model == NULL || puts(model) < 0;
}
