/* Downloads argv[1] into argv[2] through the shipped library, in a process that does not link
   libcurl itself, within argv[3] milliseconds (2000 when not given): exit status 0 when tq_curl
   succeeds, 1 when it fails. */
#include <stdlib.h>
#include <tq-utils.h>

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) return 2;
  return tq_curl(argv[1], argc == 4 ? atoi(argv[3]) : 2000, argv[2]) == 0 ? 0 : 1;
}
