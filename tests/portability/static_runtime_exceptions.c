/* A C program, with no C++ runtime of its own, whose call makes the library throw and catch inside
 * itself: a port map with an unterminated quote stops the configuration parser by an exception.
 * Where the library carries its own C++ runtime and unwinder, the unwinder must still find the
 * library's frames; if it cannot, the throw ends the process instead of returning -1.
 * usage: static_runtime_exceptions [LIBRARY]  (with LIBRARY, the library is loaded by dlopen) */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <tq-utils.h>
#include <unistd.h>

typedef int (*by_role_fn)(const char *, char *, size_t, char *, size_t, char *, size_t);

static const char good_map[] =
    "config port\n\toption mode 'wan'\n\toption wan_type 'wan'\n\toption type 'eth'\n\toption port 'eth0'\n";

static int write_map(const char *root, const char *text) {
  char path[512];
  FILE *f;
  snprintf(path, sizeof path, "%s/etc/config/eth_ports_config_map", root);
  f = fopen(path, "w");
  if (f == NULL) return -1;
  fputs(text, f);
  return fclose(f);
}

int main(int argc, char **argv) {
  char root[] = "/tmp/tq-static-runtime-XXXXXX";
  char dir[512], type[16], sw[16], port[16], broken[sizeof good_map + 32];
  by_role_fn by_role = platform_get_actual_port_by_role;
  int good, bad;
  if (argc > 1) {
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == NULL) {
      fprintf(stderr, "dlopen: %s\n", dlerror());
      return 1;
    }
    *(void **)&by_role = dlsym(lib, "platform_get_actual_port_by_role");
    if (by_role == NULL) return 1;
  }
  if (mkdtemp(root) == NULL) return 1;
  snprintf(dir, sizeof dir, "%s/etc", root);
  mkdir(dir, 0755);
  snprintf(dir, sizeof dir, "%s/etc/config", root);
  mkdir(dir, 0755);
  setenv("TQ_UTILS_ROOT", root, 1);

  write_map(root, good_map);
  good = by_role("wan", type, sizeof type, sw, sizeof sw, port, sizeof port);
  if (good != 0 || strcmp(port, "eth0") != 0) fprintf(stderr, "the well-formed map was not read (%d)\n", good);

  snprintf(broken, sizeof broken, "%s\toption name 'wan\n", good_map);
  write_map(root, broken);
  bad = by_role("wan", type, sizeof type, sw, sizeof sw, port, sizeof port);
  if (bad != -1) fprintf(stderr, "the malformed map gave %d, not -1\n", bad);

  snprintf(dir, sizeof dir, "%s/etc/config/eth_ports_config_map", root);
  unlink(dir);
  snprintf(dir, sizeof dir, "%s/etc/config", root);
  rmdir(dir);
  snprintf(dir, sizeof dir, "%s/etc", root);
  rmdir(dir);
  rmdir(root);
  return good == 0 && bad == -1 ? 0 : 1;
}
