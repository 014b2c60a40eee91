/* The same answer without the library: the board file read with stdio, as a baseline. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(void) {
  const char *root = getenv("TQ_UTILS_ROOT");
  char path[4096];
  char wan[64] = "";
  snprintf(path, sizeof path, "%s/proc/tq-hw-info/wan", root ? root : "");
  FILE *f = fopen(path, "r");
  if (!f) return 1;
  if (!fgets(wan, sizeof wan, f)) wan[0] = '\0';
  fclose(f);
  wan[strcspn(wan, "\n")] = '\0';
  return puts(wan) < 0;
}
