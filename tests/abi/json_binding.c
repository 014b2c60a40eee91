/* A program with json-c and jansson loaded ahead of the library, in the order given, as firmware
 * programs that use libblobmsg_json have them: json-c exports several of jansson's names, and the
 * library's calls must still reach jansson.
 * usage: json_binding json-c-first|jansson-first JSON-C JANSSON LIBRARY
 * (exit 77 when json-c is not at hand) */
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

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
  void *jsonc = NULL, *jansson = NULL, *library;
  loads_fn loads;
  risk_fn risk;
  delete_fn del;
  int ok = 1, jsonc_first;
  if (argc != 5) return 2;
  jsonc_first = strcmp(argv[1], "json-c-first") == 0;
  if (argv[2][0] == '\0') {
    printf("skipped: no json-c to load\n");
    return 77;
  }
  /* Both global, as a program's own NEEDED libraries are. */
  if (!jsonc_first) jansson = dlopen(argv[3], RTLD_NOW | RTLD_GLOBAL);
  jsonc = dlopen(argv[2], RTLD_NOW | RTLD_GLOBAL);
  if (jsonc_first) jansson = dlopen(argv[3], RTLD_NOW | RTLD_GLOBAL);
  library = dlopen(argv[4], RTLD_NOW | RTLD_LOCAL);
  if (jsonc == NULL || jansson == NULL || library == NULL) {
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
  printf("%s\n", ok ? "jansson reached" : "wrong answers: json-c reached instead");
  return ok ? 0 : 1;
}
