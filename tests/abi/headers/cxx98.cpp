// A C++98 host includes the header: no C++11 keyword may reach it.
#include <tq-utils.h>

int tq_cxx98_host() {
  md5_ctx ctx;
  md5_begin(&ctx);
  unsigned char digest[16];
  md5_end(digest, &ctx);
  return digest[0] + (gen_err_msg(105) != 0 ? 1 : 0);
}
