/* Start-up cost of the library: one hardware getter, then exit. */
#include <stdio.h>
#include <tq-utils.h>

int main(void) {
  char wan[64] = "";
  if (get_device_wan_port(wan, (int)sizeof wan) != 0) return 1;
  return puts(wan) < 0;
}
