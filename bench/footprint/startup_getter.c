/* Start-up cost of the library: a program that asks the board's model once, then exits. */
#include <stdio.h>
#include <tq-utils.h>

int main(void) {
  const char *model = tq_get_model();
  return model == NULL || puts(model) < 0;
}
