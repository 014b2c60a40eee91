// The same host compiled as C++.
#include "md5_libubox_first.c"
