/* One question to the library: the board's model, asked once between two markers (getppid) that
 * let strace count the system calls of that call alone. */
#include <stdio.h>
#include <tq-utils.h>
#include <unistd.h>

__attribute__((noinline)) static const char *ask(void) { return tq_get_model(); }

int main(void) {
  getppid();
  const char *model = ask();
  getppid();
  return model == NULL || puts(model) < 0;
}
