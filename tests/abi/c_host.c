/* A plain C99 program using the library as a host program would. */
#include <stdio.h>
#include <string.h>
#include <tq-utils.h>

typedef void (*tq_fn)(void);
extern const tq_fn tq_all_functions[];

int main(void) {
  const char *msg = gen_err_msg(105);
  if (msg == NULL || strcmp(msg, "error auth  type") != 0) return 1;
  if (err_msg[11] == NULL || strcmp(err_msg[11], "parameter missing") != 0) return 1;
  if (gen_err_msg(306) != NULL || check_vpn_conflict() != 0) return 1;
  {
    size_t n = 0;
    while (tq_all_functions[n] != 0) ++n;
    printf("%lu functions resolved\n", (unsigned long)n);
  }
  return 0;
}
