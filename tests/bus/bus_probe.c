/* One bus call through the shipped library, in a process that links no bus library itself: exit
   status 0 when tq_ubus_call answered 0, 1 when it returned -1, 3 for any other status. */
#include <stdlib.h>
#include <tq-utils.h>

int main(void) {
  char *reply = NULL;
  const int status = tq_ubus_call("test", "echo", 2000, &reply);
  free(reply);
  return status == 0 ? 0 : status == -1 ? 1 : 3;
}
