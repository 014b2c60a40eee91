/* The same question as a C program asks it without the library: the board's override through
 * libuci, else the first line of the firmware's node. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uci.h>

/* Prints the board's model on stdout: main lends from_uci a 64-byte buffer and reads the node
   under the same TQ_UTILS_ROOT prefix only when that returns 0, which covers a libuci error, a
   missing option and an empty value alike. */
static int from_uci(const char *root, char *model, size_t size) {
  /* The key is a writable array because uci_lookup_ptr splits it in place at the dots. */
  char confdir[4096], savedir[4096], key[] = "board_special.hardware.model";
  struct uci_ptr ptr;
  struct uci_context *ctx = uci_alloc_context();
  int found = 0;
  if (ctx == NULL) return 0;
  snprintf(confdir, sizeof confdir, "%s/etc/config", root);
  snprintf(savedir, sizeof savedir, "%s/tmp/.uci", root);
  memset(&ptr, 0, sizeof ptr);
  if (uci_set_confdir(ctx, confdir) == UCI_OK && uci_set_savedir(ctx, savedir) == UCI_OK &&
      uci_lookup_ptr(ctx, &ptr, key, true) == UCI_OK && ptr.o != NULL && ptr.o->type == UCI_TYPE_STRING &&
      ptr.o->v.string[0] != '\0') {
    /* Copied out before uci_free_context, which frees the string along with the context. */
    snprintf(model, size, "%s", ptr.o->v.string);
    found = 1;
  }
  uci_free_context(ctx);
  return found;
}

int main(void) {
  const char *root = getenv("TQ_UTILS_ROOT");
  char model[64] = "", path[4096];
  if (root == NULL) root = "";
  if (!from_uci(root, model, sizeof model)) {
    snprintf(path, sizeof path, "%s/proc/tq-hw-info/model", root);
    FILE *f = fopen(path, "r");
    if (f == NULL) return 1;
    if (fgets(model, sizeof model, f) == NULL) model[0] = '\0';
    fclose(f);
    model[strcspn(model, "\n")] = '\0';
  }
  return puts(model) < 0;
}
