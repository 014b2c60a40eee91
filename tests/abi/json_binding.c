/* A program with json-c loaded ahead of the library, as firmware programs that use libblobmsg_json
 * have it: json-c exports many of jansson's names, and the library's calls must still reach jansson.
 * usage: json_binding JSON-C JANSSON LIBRARY (exit 77 when json-c is not at hand) */
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>

typedef void *(*loads_fn)(const char *, size_t, void *);
typedef int (*risk_fn)(void *);
typedef void (*delete_fn)(void *);

/* is_rce_risk of the JSON text, the value freed after (a fresh value holds one reference). */
static int risk_of(loads_fn loads, delete_fn del, risk_fn risk, const char *text) {
  void *value = loads(text, 0, NULL);
  int r;
  if (value == NULL) return -1;
  r = risk(value);
  del(value);
  return r;
}

int main(int argc, char **argv) {
  void *jsonc, *jansson, *library;
  loads_fn loads;
  risk_fn risk;
  delete_fn del;
  int ok = 1;
  if (argc != 4) return 2;
  if (argv[1][0] == '\0' || (jsonc = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL)) == NULL) {
    printf("skipped: no json-c to load first\n");
    return 77;
  }
  jansson = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
  library = dlopen(argv[3], RTLD_NOW | RTLD_LOCAL);
  if (jansson == NULL || library == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  loads = (loads_fn)dlsym(jansson, "json_loads");
  del = (delete_fn)dlsym(jansson, "json_delete");
  risk = (risk_fn)dlsym(library, "is_rce_risk");
  if (loads == NULL || del == NULL || risk == NULL) return 1;
  /* Walking the object takes json_object_iter*, names json-c has too. */
  ok &= risk_of(loads, del, risk, "{\"a\":{\"b\":[\"ok\",\"x;reboot\"]}}") == 1;
  ok &= risk_of(loads, del, risk, "{\"a\":{\"b\":[\"ok\"]},\"name\":\"x;y\"}") == 0;
  printf("%s\n", ok ? "jansson's names bound" : "wrong answers: json-c's names bound");
  (void)jsonc;
  return ok ? 0 : 1;
}
