/* A host program built against an installed library, screening a value it built with jansson. */
#include <jansson.h>
#include <stdio.h>
#include <tq-utils.h>

int main(void) {
  const char *msg = gen_err_msg(11);
  json_t *request = json_loads("{\"params\":{\"cmd\":\"ls;reboot\"}}", 0, NULL);
  if (msg == NULL || request == NULL) return 1;
  printf("%s, risk %d\n", msg, is_rce_risk(request));
  json_decref(request);
  return 0;
}
