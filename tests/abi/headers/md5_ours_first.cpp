// The same host compiled as C++.
#include "md5_ours_first.c"
