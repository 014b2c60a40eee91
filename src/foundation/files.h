// What the file helpers share with the rest of the library.
#pragma once

#include "support/sys_file.h"  // strip_trailing_newline, and the readers of system files
