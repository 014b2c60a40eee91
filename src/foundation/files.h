// What the file helpers share with the rest of the library.
#pragma once

#include "sys/sys_file.h"  // strip_trailing_newline, and the readers of system files
