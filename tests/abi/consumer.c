/* A host program built against an installed library. */
#include <stdio.h>
#include <tq-utils.h>

int main(void) {
  const char *msg = gen_err_msg(11);
  if (msg == NULL) return 1;
  puts(msg);
  return 0;
}
