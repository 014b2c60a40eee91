/* The same daemon with the includes the other way round. */
#include <tq-utils.h>
#ifdef __cplusplus
extern "C" {
#endif
#include <libubox/md5.h>
#ifdef __cplusplus
}
#endif

int tq_md5_host_b(void) {
  md5_ctx_t a;
  md5_ctx b;
  md5_begin(&a);
  md5_end(&b, &a);
  return md5sum("/dev/null", &b) + (int)sizeof b;
}
