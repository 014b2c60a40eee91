/* An OpenWrt daemon that includes libubox's MD5 header before ours. */
#ifdef __cplusplus
extern "C" {
#endif
#include <libubox/md5.h>
#ifdef __cplusplus
}
#endif
#include <tq-utils.h>

int tq_md5_host_a(void) {
  md5_ctx_t a;
  md5_ctx b;
  md5_begin(&a);
  md5_begin(&b);
  md5_hash("x", 1, &b);
  return (int)sizeof a - (int)sizeof b;
}
